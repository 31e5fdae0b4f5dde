// hushwell-demo-signal: writes a short synthetic sibilant test signal (no recorded voice).
#include "signals/SibilantSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

// Exits with 2 for a wrong command line, 1 when the file cannot be created or written, and 0 only
// once the target has been replaced.
int main (int argc, char** argv)
{
    // A leading dash counts as an option, so "--help" prints the usage text instead of creating a
    // file of that name.
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "usage: hushwell-demo-signal OUTPUT.wav\n"
                     "writes 6 s of stereo 48 kHz, 24-bit: a voiced buzz with \"s\"-like noise bursts "
                     "(4 ... 10 kHz)\n";
        return 2;
    }

    constexpr double sampleRate = 48000.0;
    tamo::test::signals::SibilantSignal generator (sampleRate, 2024);
    auto signal = generator.speechLike (6.0, 2);
    // A little width: the right channel is slightly quieter.
    signal.applyGain (1, 0, signal.getNumSamples(), 0.9f);

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    // The samples go to a temporary file first, so a failed write leaves an existing target as it
    // was.
    juce::TemporaryFile temporary (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (stream->failedToOpen())
        {
            std::cerr << "hushwell-demo-signal: cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return 1;
        // On success the writer owns the stream and deletes it. Releasing only after the null
        // check keeps the stream owned here when no writer was made. The closing brace then
        // destroys the writer, which finishes and closes the file before it is moved over the
        // target.
        stream.release();
        if (! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
        {
            std::cerr << "hushwell-demo-signal: writing " << target.getFullPathName() << " failed\n";
            return 1;
        }
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        std::cerr << "hushwell-demo-signal: cannot write " << target.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
