/*
 * Builds a list of small audio files in memory, nearly all of them damaged on purpose. The chunk
 * helpers nest: a header body goes into a chunk, the chunks into a RIFF or FORM container, and the
 * finished bytes into the corpus with the result expected of them. Container sizes are computed
 * from the real content, so an oversized inner chunk lies on its own. The FLAC cases instead take
 * the output of a real encoder and cut or patch it. Sample values, noise and tone come from fixed
 * formulas and seeds, so a case fails the same way on the next run.
 */
#include "BrokenAudioCorpus.h"

#include "ChunkBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace tamo::test
{
namespace
{
/** Quiet 16-bit stereo samples: 0.1 s at 8 kHz. */
Bytes someSamples (bool littleEndian, size_t frames = 800)
{
    Bytes b;
    b.little = littleEndian;
    // The mask keeps values within 0 ... 4095, about an eighth of full scale. The default 800
    // frames give 800 * 2 * 2 = 3200 bytes, the number that the size fields further down agree
    // with or contradict.
    for (size_t i = 0; i < frames * 2; ++i)
        b.u16 ((std::uint32_t) (i * 37) & 0x0fff);
    return b;
}

struct Fmt
{
    // Nothing here is derived from anything else: a case that changes channels, rate or bits must
    // also set blockAlign and byteRate, unless the contradiction is wanted. The defaults agree: 2
    // channels * 2 bytes = 4, and 4 * 8000 = 32000.
    std::uint32_t tag = 1, channels = 2, rate = 8000, bits = 16;
    std::uint32_t blockAlign = 4, byteRate = 32000;
};

Bytes fmtBody (const Fmt& f)
{
    // The file order differs from the member order of Fmt: bits come last here, but fourth in a
    // braced initialiser.
    return little().u16 (f.tag).u16 (f.channels).u32 (f.rate).u32 (f.byteRate).u16 (f.blockAlign).u16 (f.bits);
}

Bytes riff (const Bytes& chunks, const char* riffId = "RIFF")
{
    // auto makes a copy here. The chain returns a reference into the temporary from little(), so
    // auto& would be left dangling after this statement.
    auto body = little().id ("WAVE").append (chunks);
    return little().chunk (riffId, body);
}

Bytes wav (const Fmt& f) { return riff (little().chunk ("fmt ", fmtBody (f)).chunk ("data", someSamples (true))); }

/** 80-bit extended float from its sign-and-exponent word and mantissa. */
Bytes extended (std::uint32_t exponent, std::uint64_t mantissa) { return big().u16 (exponent).u64 (mantissa); }
// The exponent word 0x400b less the bias 16383 is 12, and the mantissa stands for 0xfa / 0x80 =
// 1.953125, so the value is 1.953125 * 4096 = 8000.
Bytes rate8000() { return extended (0x400b, 0xfa00000000000000ull); }

struct Comm
{
    std::uint32_t channels = 2, frames = 800, bits = 16;
    Bytes rate = rate8000();
    const char* compression = nullptr; // AIFC only
};

Bytes commBody (const Comm& c)
{
    // These fields take 2 + 4 + 2 + 10 = 18 bytes. With a compression type, its four characters
    // follow, then an empty name: a zero length byte and a pad byte that keeps the body even, 24
    // bytes in all.
    auto body = big().u16 (c.channels).u32 (c.frames).u16 (c.bits).append (c.rate);
    if (c.compression != nullptr)
        body.id (c.compression).u8 (0).u8 (0);
    return body;
}

// The offset is the number of bytes a reader skips before the first sample; the second field, the
// block size, stays 0.
Bytes ssndBody (const Bytes& samples, std::uint32_t offset = 0) { return big().u32 (offset).u32 (0).append (samples); }

Bytes form (const char* type, const Bytes& chunks)
{
    auto body = big().id (type).append (chunks);
    return big().chunk ("FORM", body);
}

Bytes aiff (const Comm& c)
{
    return form ("AIFF", big().chunk ("COMM", commBody (c)).chunk ("SSND", ssndBody (someSamples (false))));
}

// Set c.compression before calling this: with the null default, commBody leaves out the
// compression type that an AIFC header needs.
Bytes aifc (const Comm& c)
{
    return form ("AIFC", big()
                             .chunk ("FVER", big().u32 (0xa2805140))
                             .chunk ("COMM", commBody (c))
                             .chunk ("SSND", ssndBody (someSamples (false))));
}

/** A real FLAC file (0.1 s of a quiet tone, 16-bit stereo), written by JUCE's encoder. */
juce::MemoryBlock validFlac()
{
    juce::MemoryBlock result;
    {
        // The inner scope matters: the writer must be destroyed before result is returned, because
        // only then are the encoder finished and the memory block trimmed to the bytes written.
        auto stream = std::make_unique<juce::MemoryOutputStream> (result, false);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 8000.0, 2, 16, {}, 0));
        if (writer == nullptr)
            return {};
        // The writer owns the stream once it has been created, so the unique_ptr lets go of it
        // here. Releasing before the null check would leak the stream when no writer is made.
        stream.release();
        juce::AudioBuffer<float> tone (2, 800);
        for (int i = 0; i < 800; ++i)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, i, 0.25f * (float) std::sin (0.3 * i + c));
        writer->writeFromAudioSampleBuffer (tone, 0, 800);
    }
    return result;
}

// Takes the block by value, so the caller's file stays intact for the next case. Bytes that would
// land past the end are dropped, and the size never changes.
juce::MemoryBlock withBytes (juce::MemoryBlock block, size_t at, std::initializer_list<std::uint8_t> bytes)
{
    for (auto b : bytes)
        if (at < block.getSize())
            static_cast<std::uint8_t*> (block.getData())[at++] = b;
    return block;
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t count)
{
    return { block.getData(), juce::jmin (count, block.getSize()) };
}
} // namespace

// BrokenAudioTest relies on a few rules: names must be unique, since the files share one folder
// and are counted at the end; no file may exceed 8192 bytes; and there must be at least 40 of
// them. An entry not marked readable has to be refused by the renderer.
std::vector<BrokenAudioFile> makeBrokenAudioCorpus()
{
    std::vector<BrokenAudioFile> corpus;
    const auto add = [&corpus] (const char* name, const juce::MemoryBlock& bytes, bool readable = false) {
        corpus.push_back ({ name, bytes, readable });
    };
    const auto addBytes = [&add] (const char* name, const Bytes& bytes, bool readable = false)
    { add (name, bytes.block(), readable); };

    // WAV: headers missing, short or contradictory.
    add ("empty.wav", {});
    addBytes ("riff-id-only.wav", little().id ("RIFF"));
    addBytes ("riff-header-only.wav", little().id ("RIFF").u32 (4).id ("WAVE"));
    addBytes ("no-fmt.wav", riff (little().chunk ("data", someSamples (true))));
    addBytes ("no-data.wav", riff (little().chunk ("fmt ", fmtBody ({}))));
    // The RIFF header announces 256 bytes and the fmt chunk 16, but the file stops after the first
    // two fields, 4 bytes into the chunk.
    addBytes ("fmt-cut-short.wav", little().id ("RIFF").u32 (0x100).id ("WAVE").id ("fmt ").u32 (16).u16 (1).u16 (2));
    addBytes ("data-before-fmt.wav", riff (little().chunk ("data", someSamples (true)).chunk ("fmt ", fmtBody ({}))));
    {
        // f is reset before each further case, so that no defect leaks into the next file.
        Fmt f;
        f.channels = 0;
        addBytes ("zero-channels.wav", wav (f));
        f = {};
        f.channels = 65535;
        // The true block, 65535 * 2 = 131070 bytes, does not fit the 16-bit field; the mask leaves
        // 65534. The multiplication binds tighter than the &.
        f.blockAlign = 65535u * 2u & 0xffff;
        addBytes ("65535-channels.wav", wav (f));
        f = {};
        f.rate = 0;
        f.byteRate = 0;
        addBytes ("zero-rate.wav", wav (f));
        f = {};
        f.rate = 0xffffffff;
        addBytes ("huge-rate.wav", wav (f));
        f = {};
        f.bits = 0;
        addBytes ("zero-bits.wav", wav (f));
        f = {};
        f.bits = 33;
        addBytes ("33-bits.wav", wav (f));
        f = {};
        f.tag = 3;
        f.bits = 24;
        // 2 channels * 3 bytes, so that block and bits agree and the float tag is what clashes
        // with them.
        f.blockAlign = 6;
        addBytes ("float-with-24-bits.wav", wav (f));
        f = {};
        f.blockAlign = 6; // 2 channels of 16 bits: 4; libsndfile would read by the bits, others by the block
        addBytes ("block-align-contradicts-bits.wav", wav (f));
        f = {};
        f.blockAlign = 0; // follows from channels and bits
        addBytes ("zero-block-align.wav", wav (f), true);
        f = {};
        f.tag = 0x1234;
        addBytes ("unknown-format-tag.wav", wav (f));
        f = {};
        f.tag = 2; // MS ADPCM without its coefficient table
        f.bits = 4;
        f.blockAlign = 0;
        addBytes ("adpcm-without-table.wav", wav (f));
        f = {};
        f.tag = 0x11; // IMA ADPCM, 0 samples per block
        f.bits = 4;
        addBytes ("ima-adpcm-empty-blocks.wav",
                  riff (little().chunk ("fmt ", fmtBody (f).u16 (2).u16 (0)).chunk ("data", someSamples (true, 64))));
    }
    // WAV: sizes far beyond the file.
    addBytes ("fmt-size-2GiB.wav",
              riff (little().chunk ("fmt ", 0x7fffffff, fmtBody ({})).chunk ("data", someSamples (true))));
    // A reader that trusts this size skips past fmt and data, both of which are present. The chunk
    // really holds 12 bytes.
    addBytes ("list-size-2GiB.wav", riff (little()
                                              .chunk ("LIST", 0x7fffffff, little().id ("INFO").fill (8))
                                              .chunk ("fmt ", fmtBody ({}))
                                              .chunk ("data", someSamples (true))));
    addBytes ("smpl-size-2GiB.wav", riff (little()
                                              .chunk ("fmt ", fmtBody ({}))
                                              .chunk ("smpl", 0x7fffffff, little().fill (36))
                                              .chunk ("data", someSamples (true))));
    // Declares 6400 bytes where 3200 follow.
    addBytes ("data-twice-as-long.wav",
              riff (little().chunk ("fmt ", fmtBody ({})).chunk ("data", 2 * 800 * 4, someSamples (true))));
    addBytes ("data-size-2GiB.wav",
              riff (little().chunk ("fmt ", fmtBody ({})).chunk ("data", 0x7ffffff0, someSamples (true))));
    {
        // The extension length says 22, but only 6 bytes of it follow here: valid bits and channel
        // mask. The 16-byte subformat is missing, which is the cut-short case; the copy below gets
        // one filled with a meaningless value.
        auto extensible = fmtBody ({ 0xfffe, 2, 8000, 16, 4, 32000 }).u16 (22).u16 (16).u32 (3);
        auto unknownGuid = extensible;
        unknownGuid.fill (16, 0x5a);
        addBytes ("extensible-unknown-subformat.wav",
                  riff (little().chunk ("fmt ", unknownGuid).chunk ("data", someSamples (true))));
        addBytes ("extensible-cut-short.wav",
                  riff (little().chunk ("fmt ", extensible).chunk ("data", someSamples (true))));
    }
    addBytes ("rf64-without-ds64.wav",
              riff (little().chunk ("fmt ", fmtBody ({})).chunk ("data", 0xffffffff, someSamples (true)), "RF64"));
    // In RF64 a data size of 0xffffffff refers the reader to ds64, whose 64-bit fields are RIFF
    // size, data size and sample count, followed by an empty table.
    addBytes ("rf64-ds64-says-2-to-the-62.wav",
              riff (little()
                        .chunk ("ds64", little().u64 (1ull << 62).u64 (1ull << 62).u64 (1ull << 59).u32 (0))
                        .chunk ("fmt ", fmtBody ({}))
                        .chunk ("data", 0xffffffff, someSamples (true)),
                    "RF64"));
    {
        // RIFX is RIFF in big-endian order, so riff() and fmtBody(), which write little-endian,
        // cannot be used here.
        Bytes rifx = big();
        auto fmt = big().u16 (1).u16 (0).u32 (8000).u32 (32000).u16 (4).u16 (16);
        auto body = big().id ("WAVE").chunk ("fmt ", fmt).chunk ("data", someSamples (false));
        addBytes ("rifx-zero-channels.wav", rifx.chunk ("RIFX", body));
    }

    // AIFF and AIFC.
    addBytes ("aiff-without-comm.aiff", form ("AIFF", big().chunk ("SSND", ssndBody (someSamples (false)))));
    addBytes ("aiff-without-ssnd.aiff", form ("AIFF", big().chunk ("COMM", commBody ({}))));
    {
        Comm c;
        // One more than a signed 32-bit integer holds; the next case, 0xffffffff, would turn into
        // -1 there.
        c.frames = 0x80000000u;
        addBytes ("aiff-2-to-the-31-frames.aiff", aiff (c));
        c = {};
        c.frames = 0xffffffffu;
        addBytes ("aiff-4G-frames.aiff", aiff (c));
        c = {};
        c.bits = 32767;
        addBytes ("aiff-32767-bits.aiff", aiff (c));
        c = {};
        c.bits = 0;
        addBytes ("aiff-zero-bits.aiff", aiff (c));
        c = {};
        c.channels = 0;
        addBytes ("aiff-zero-channels.aiff", aiff (c));
        c = {};
        // An exponent of all ones with a fraction that is not zero is a NaN.
        c.rate = extended (0x7fff, 0xc000000000000000ull);
        addBytes ("aiff-rate-nan.aiff", aiff (c));
        c = {};
        c.rate = extended (0, 0);
        addBytes ("aiff-rate-zero.aiff", aiff (c));
        c = {};
        // 0x4fff - 16383 = 4096 with a mantissa of 1.0: far beyond the range of a double, which
        // ends just below 2 to the 1024.
        c.rate = extended (0x4fff, 0x8000000000000000ull);
        addBytes ("aiff-rate-2-to-the-4096.aiff", aiff (c));
        c = {};
        // The 8000 Hz rate with the sign bit set.
        c.rate = extended (0xc00b, 0xfa00000000000000ull);
        addBytes ("aiff-rate-negative.aiff", aiff (c));
        c = {};
        c.compression = "fl32";
        c.bits = 24;
        addBytes ("aifc-fl32-with-24-bits.aifc", aifc (c), true); // fl32 is float, whatever the bits say
        c = {};
        c.compression = "XXXX";
        addBytes ("aifc-unknown-compression.aifc", aifc (c));
    }
    addBytes (
        "aiff-ssnd-size-2GiB.aiff",
        form ("AIFF", big().chunk ("COMM", commBody ({})).chunk ("SSND", 0x7fffffff, ssndBody (someSamples (false)))));
    // The samples start at byte 54, so a 32-bit sum with this offset wraps to 54 - 16 = 38, which
    // lies inside the file again.
    addBytes (
        "aiff-ssnd-offset-4GiB.aiff",
        form ("AIFF", big().chunk ("COMM", commBody ({})).chunk ("SSND", ssndBody (someSamples (false), 0xfffffff0))));

    // FLAC.
    const auto flac = validFlac();
    add ("flac-cut-in-half.flac", firstBytes (flac, flac.getSize() / 2));
    add ("flac-magic-only.flac", firstBytes (flac, 4));
    // Leaves 12 of the 34 bytes of STREAMINFO, ending inside the sample rate.
    add ("flac-streaminfo-cut.flac", firstBytes (flac, 20));
    // STREAMINFO: 4 bytes magic, 4 bytes block header, then 10 bytes of sizes, then rate/channels/bits/total.
    add ("flac-rate-zero.flac", withBytes (flac, 18, { 0x00, 0x00, 0x02 }));
    // The high half of byte 21 holds the low four bits of "bits per sample - 1", which are all
    // ones for 16 bits, so writing 0xff leaves the depth alone. The other 36 bits are the total,
    // now 2 to the 36 minus 1.
    add ("flac-promises-2-to-the-36-samples.flac", withBytes (flac, 21, { 0xff, 0xff, 0xff, 0xff, 0xff }));

    // Other containers and no container at all.
    {
        std::mt19937 random (1234);
        Bytes noise;
        for (int i = 0; i < 4096; ++i)
            noise.u8 ((std::uint8_t) random());
        addBytes ("random-bytes.wav", noise);
        addBytes ("ogg-page-then-noise.ogg", little().id ("OggS").u8 (0).u8 (2).fill (22).append (noise));
        addBytes ("caf-header-then-noise.caf", big().id ("caff").u16 (1).u16 (0).append (noise));
        addBytes ("au-zero-channels.au",
                  big().id (".snd").u32 (24).u32 (1600).u32 (3).u32 (8000).u32 (0).append (someSamples (false)));
        addBytes ("au-huge-offset.au", big().id (".snd").u32 (0xfffffff0).u32 (1600).u32 (3).u32 (8000).u32 (2));
    }
    addBytes ("text.flac", little().id ("this").id (" is ").id ("text"));

    // Metadata: every file holds all of its 800 frames, whatever its chunks say.
    const auto addMetadata = [&corpus] (const char* name, const Bytes& bytes) {
        corpus.push_back ({ name, bytes.block(), true, 800 });
    };
    const auto wavWith = [] (const Bytes& chunks, const Bytes& after = {})
    {
        // The chunks go in as they are, so one with an odd length must come from paddedChunk;
        // otherwise the data chunk would start a byte early for a reader that skips the pad.
        return riff (
            little().chunk ("fmt ", fmtBody ({})).append (chunks).chunk ("data", someSamples (true)).append (after));
    };
    const auto cuePoint = [] (Bytes& b, std::uint32_t id, std::uint32_t frame)
    { b.u32 (id).u32 (frame).id ("data").u32 (0).u32 (0).u32 (frame); };
    // The id ties the name to the cue point with the same id; the text ends in a zero byte that
    // counts towards the chunk size.
    const auto label = [] (std::uint32_t id, const std::string& name) { return little().u32 (id).text (name).u8 (0); };
    addMetadata (
        "info-latin-1-after-ascii.wav",
        wavWith (little().paddedChunk ("LIST", little()
                                                   .id ("INFO")
                                                   .paddedChunk ("INAM", little().text ("Episode 12").u8 (0))
                                                   .paddedChunk ("IART", little().text ("Jos\xe9 M\xfcller").u8 (0)))));
    // The text includes the escape sequence that clears a terminal, for whatever prints or copies
    // the comment.
    addMetadata ("info-control-characters.wav",
                 wavWith (little().paddedChunk (
                     "LIST", little().id ("INFO").paddedChunk ("ICMT", little().text ("\x01\x02\x1b[2J").u8 (0)))));
    {
        auto one = little().u32 (1000);
        cuePoint (one, 1, 100);
        addMetadata ("cue-count-1000-for-1.wav", wavWith (little().chunk ("cue ", one)));
        // Used again below for the RF64 file, so it must keep its single point.
        auto named = little().u32 (1);
        cuePoint (named, 1, 100);
        addMetadata (
            "cue-named-intro.wav",
            wavWith (little()
                         .chunk ("cue ", named)
                         .paddedChunk ("LIST", little().id ("adtl").paddedChunk ("labl", label (1, "Intro")))));
        auto twice = little().u32 (2);
        cuePoint (twice, 7, 100);
        cuePoint (twice, 7, 300);
        addMetadata ("cue-ids-twice.wav",
                     wavWith (little()
                                  .chunk ("cue ", twice)
                                  .paddedChunk ("LIST", little()
                                                            .id ("adtl")
                                                            .paddedChunk ("labl", label (7, "First"))
                                                            .paddedChunk ("labl", label (7, "Second")))));
        // 4 + 150 * 24 = 3604 bytes of cue points make a file of 6856 bytes, still under the
        // test's limit of 8192.
        auto many = little().u32 (150);
        for (std::uint32_t i = 0; i < 150; ++i)
            cuePoint (many, i + 1, i);
        addMetadata ("cue-150-points.wav", wavWith (little().chunk ("cue ", many)));
        // RF64 keeps its cue points behind the audio, as recorders write them when they stop.
        auto rf64 = riff (little()
                              .chunk ("ds64", little().u64 (0).u64 (3200).u64 (0).u32 (0))
                              .chunk ("fmt ", fmtBody ({}))
                              .chunk ("data", 0xffffffff, someSamples (true))
                              .chunk ("cue ", named),
                          "RF64");
        // Only the 3200 in ds64 tells where the audio ends and the cue chunk begins; 3200 / 4
        // gives the 800 frames expected.
        addMetadata ("rf64-cue-behind-the-audio.wav", rf64);
    }
    {
        // The text fields are filled to their last byte, without a terminating zero, and date and
        // time (10 and 8 characters) run together. A reader has to go by the field widths.
        auto bext = little().fill (256, 'd').fill (32, 'o').fill (32, 'r').text ("2026-12-0110:20:30");
        bext.u32 (0).u32 (0).u16 (0).fill (64).fill (190);
        bext.text (std::string (4000, 'h'));
        addMetadata ("bext-version-0-history-4000.wav", wavWith (little().paddedChunk ("bext", bext)));
        // The text is 21 bytes long: the chunk declares 21 and a pad byte follows.
        addMetadata ("ixml-odd-length.wav",
                     wavWith (little().paddedChunk ("iXML", little().text ("<BWFXML>odd</BWFXML>!"))));
    }
    {
        const auto markers = [] (std::uint32_t count, const std::vector<std::string>& names)
        {
            // The count is written as given and need not match the names. Ids start at 1 and
            // positions are id * 100, so more than seven names would run past the 800 frames.
            auto body = big().u16 (count);
            std::uint32_t id = 0;
            for (const auto& name : names)
            {
                ++id;
                body.u16 (id).u32 (id * 100).u8 ((std::uint8_t) name.size()).text (name);
                // The length byte and the name together must take an even number of bytes: "a"
                // takes 2 and needs no pad, while a name of 4 takes 5 and gets one.
                if (name.size() % 2 == 0)
                    body.u8 (0);
            }
            return body;
        };
        const auto aiffWith = [] (const Bytes& chunks)
        {
            return form (
                "AIFF",
                big().chunk ("COMM", commBody ({})).append (chunks).chunk ("SSND", ssndBody (someSamples (false))));
        };
        addMetadata ("mark-count-65535-for-2.aiff",
                     aiffWith (big().paddedChunk ("MARK", markers (65535, { "a", "b" }))));
        // 255 is the longest name the single length byte can express.
        addMetadata ("mark-name-255.aiff",
                     aiffWith (big().paddedChunk ("MARK", markers (1, { std::string (255, 'n') }))));
    }
    return corpus;
}
} // namespace tamo::test
