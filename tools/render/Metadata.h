#pragma once

#include "Renderer.h"

namespace tamo::tools
{
class SoundFileReader;
class SoundFileWriter;

/** Carries the input's metadata over to the freshly opened output, before any audio is written:
    the broadcast extension (bext) with a coding-history line naming this renderer and its
    settings, the cart chunk, cue points and markers with their names, instrument data, a WAV's
    XML chunks (iXML, axml, _PMX) and text tags (LIST/INFO, AIFF text chunks, FLAC comments). The
    chunks of a WAV, RF64 or AIFF input are read from the file and written by the renderer itself,
    as given. Returns the notes: what the output's container cannot hold and was dropped (one
    note), and what had to change to fit it (one more). */
juce::StringArray copyMetadata (const SoundFileReader& reader, SoundFileWriter& writer, const RenderResult& render,
                                class PendingCues* pending = nullptr);

/** The input's cue points, kept by copyMetadata for markEvents when the events are to be marked:
    they are known only once the render is done. */
class PendingCues
{
public:
    PendingCues();
    ~PendingCues();
    struct List;
    std::unique_ptr<List> list;
};

/** Writes the input's cue points (see PendingCues) and one per event, named "ess -9.4 dB", behind
    the audio of a WAV (with the event's length as a region) or AIFF; after the last audio, before
    the writer is closed. Returns the notes, as copyMetadata does. */
juce::StringArray markEvents (SoundFileWriter& writer, PendingCues& pending, const std::vector<SibilanceEvent>& events,
                              double sampleRate);

/** The line this renderer adds to a bext coding history (EBU R 98 style, ending in CR LF). */
juce::String codingHistoryLine (const RenderResult& render);
} // namespace tamo::tools
