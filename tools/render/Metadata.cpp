#include "Metadata.h"

#include "SoundFile.h"

#include "plugins/Hushwell/Processor.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tamo::tools
{
namespace
{
SNDFILE* asSndFile (void* handle) { return static_cast<SNDFILE*> (handle); }

// libsndfile takes a bext of less than 16 KiB, coding history included.
constexpr int maxCodingHistory = 15 * 1024;
using BroadcastInfo = SF_BROADCAST_INFO_VAR (maxCodingHistory);
using CartInfo = SF_CART_INFO_VAR (16 * 1024);

/** What libsndfile writes into each of our output containers. */
struct Capacity
{
    bool bext = false, cart = false, cues = false, instrument = false;
    std::vector<int> strings; // SF_STR_* it keeps
};

Capacity capacityOf (int format)
{
    Capacity holds;
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
            holds.bext = holds.cart = holds.cues = holds.instrument = true;
            // LIST/INFO has no licence field.
            holds.strings = { SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE,    SF_STR_ARTIST, SF_STR_COMMENT,
                              SF_STR_DATE,  SF_STR_ALBUM,     SF_STR_TRACKNUMBER, SF_STR_GENRE };
            break;
        case SF_FORMAT_AIFF:
            holds.cues = holds.instrument = true; // markers with their names; INST
            holds.strings = { SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST, SF_STR_COMMENT };
            break;
        case SF_FORMAT_FLAC:
            holds.strings = { SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST,      SF_STR_COMMENT,
                              SF_STR_DATE,  SF_STR_ALBUM,     SF_STR_LICENSE,  SF_STR_TRACKNUMBER, SF_STR_GENRE };
            break;
        default: break;
    }
    return holds;
}

const char* containerName (int format)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_AIFF: return "AIFF";
        case SF_FORMAT_FLAC: return "FLAC";
        default: return "WAV";
    }
}

const char* stringName (int type)
{
    switch (type)
    {
        case SF_STR_TITLE: return "title";
        case SF_STR_COPYRIGHT: return "copyright";
        case SF_STR_SOFTWARE: return "software";
        case SF_STR_ARTIST: return "artist";
        case SF_STR_COMMENT: return "comment";
        case SF_STR_DATE: return "date";
        case SF_STR_ALBUM: return "album";
        case SF_STR_LICENSE: return "license";
        case SF_STR_TRACKNUMBER: return "track number";
        case SF_STR_GENRE: return "genre";
        default: return "text";
    }
}

int formatOf (SNDFILE* file)
{
    SF_INFO info{};
    sf_command (file, SFC_GET_CURRENT_SF_INFO, &info, sizeof (info));
    return info.format;
}

/** The bext history with our line appended; false when there is no room left for it. */
bool appendCodingHistory (BroadcastInfo& bext, const juce::String& line)
{
    auto size = (size_t) juce::jmin ((int) bext.coding_history_size, maxCodingHistory);
    size = strnlen (bext.coding_history, size);
    std::string history (bext.coding_history, size);
    if (! history.empty() && history.back() != '\n')
        history += "\r\n";
    history += line.toStdString();
    if (history.size() > (size_t) maxCodingHistory - 1)
        return false;
    std::memcpy (bext.coding_history, history.data(), history.size());
    bext.coding_history[history.size()] = '\0';
    bext.coding_history_size = (uint32_t) history.size();
    return true;
}
} // namespace

juce::String codingHistoryLine (const RenderResult& r)
{
    const auto number = [] (float value, int decimals) { return juce::String (value, decimals); };
    juce::String settings;
    if (r.presetName.isNotEmpty())
        settings << "preset \"" << r.presetName << "\" ";
    settings << "freq=" << number (r.splitHz, 0) << "Hz";
    if (r.splitWasClamped())
        settings << " (split " << number (r.splitHzUsed, 0) << "Hz)";
    settings << " threshold=" << number (r.thresholdDb, 1) << "dB range=" << number (r.rangeDb, 1)
             << "dB listen=" << (r.listen ? "on" : "off") << " bypass=" << (r.bypass ? "on" : "off");
    return "A=PCM,F=" + juce::String (juce::roundToInt (r.sampleRate)) + ",W=" + juce::String (r.outputBits)
           + ",M=" + (r.channels == 1 ? "mono" : "stereo") + ",T=hushwell-render "
           + plugins::hushwell::Processor::makeInfo().version + "; " + settings + "\r\n";
}

juce::StringArray copyMetadata (const SoundFileReader& reader, SoundFileWriter& writer, const RenderResult& render)
{
    auto* in = asSndFile (reader.sndfileHandle());
    auto* out = asSndFile (writer.sndfileHandle());
    if (in == nullptr || out == nullptr)
        return {};

    const int outFormat = formatOf (out);
    const auto holds = capacityOf (outFormat);
    juce::StringArray dropped;

    {
        auto bext = std::make_unique<BroadcastInfo>();
        std::memset (bext.get(), 0, sizeof (BroadcastInfo));
        if (sf_command (in, SFC_GET_BROADCAST_INFO, bext.get(), sizeof (BroadcastInfo)) == SF_TRUE)
        {
            if (! holds.bext)
                dropped.add ("the broadcast extension (bext: description, originator, time reference, coding "
                             "history)");
            else
            {
                // A history too full for another line is kept as it is.
                appendCodingHistory (*bext, codingHistoryLine (render));
                // De-essing changes the loudness: figures measured on the input would now be wrong,
                // so they become "not computed".
                if (bext->version >= 2)
                {
                    constexpr int16_t notComputed = 0x7fff;
                    bext->loudness_value = bext->loudness_range = bext->max_true_peak_level =
                        bext->max_momentary_loudness = bext->max_shortterm_loudness = notComputed;
                }
                sf_command (out, SFC_SET_BROADCAST_INFO, bext.get(), sizeof (BroadcastInfo));
            }
        }
    }

    {
        auto cart = std::make_unique<CartInfo>();
        std::memset (cart.get(), 0, sizeof (CartInfo));
        if (sf_command (in, SFC_GET_CART_INFO, cart.get(), sizeof (CartInfo)) == SF_TRUE)
        {
            if (holds.cart)
                sf_command (out, SFC_SET_CART_INFO, cart.get(), sizeof (CartInfo));
            else
                dropped.add ("the cart chunk");
        }
    }

    uint32_t cueCount = 0;
    if (sf_command (in, SFC_GET_CUE_COUNT, &cueCount, sizeof (cueCount)) == SF_TRUE && cueCount > 0)
    {
        // SF_CUES with room for every point: the count, then the points.
        const auto bytes = sizeof (uint32_t) + (size_t) cueCount * sizeof (SF_CUE_POINT);
        std::vector<char> storage (bytes + sizeof (SF_CUE_POINT));
        if (sf_command (in, SFC_GET_CUE, storage.data(), (int) bytes) == SF_TRUE)
        {
            auto* cues = reinterpret_cast<SF_CUES*> (storage.data());
            const auto count = juce::jmin (cues->cue_count, cueCount);
            if (! holds.cues)
                dropped.add (juce::String (count) + (count == 1 ? " cue marker" : " cue markers"));
            else
            {
                // AIFF markers give their place as a sample offset only; a WAV cue wants both.
                for (uint32_t i = 0; i < count; ++i)
                    if (cues->cue_points[i].position == 0)
                        cues->cue_points[i].position = cues->cue_points[i].sample_offset;
                sf_command (out, SFC_SET_CUE, storage.data(), (int) bytes);
            }
        }
    }

    SF_INSTRUMENT instrument{};
    if (sf_command (in, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE)
    {
        if (holds.instrument)
            sf_command (out, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument));
        else
            dropped.add ("the instrument data (root note, loops)");
    }

    juce::StringArray droppedText;
    for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type)
        if (type == SF_STR_SOFTWARE) // names the program that wrote the input, not this file
            continue;
        else if (const char* text = sf_get_string (in, type); text != nullptr && *text != '\0')
        {
            const bool kept = std::find (holds.strings.begin(), holds.strings.end(), type) != holds.strings.end();
            if (kept && sf_set_string (out, type, text) == 0)
                continue;
            droppedText.add (stringName (type));
        }
    if (! droppedText.isEmpty())
        dropped.add ("the text tags " + droppedText.joinIntoString (", "));

    if (dropped.isEmpty())
        return {};
    return { juce::String ("metadata ") + containerName (outFormat)
             + " cannot hold was dropped: " + dropped.joinIntoString ("; ") };
}
} // namespace tamo::tools
