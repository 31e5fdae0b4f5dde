/*
 * Turns a finished RenderResult into the summary printed after a render. One branch builds a JSON
 * object with unrounded values for programs, the other lines up labelled and rounded values for
 * people. Both take their speed figure from the same helper. Both also separate a figure of zero
 * from one that does not apply: JSON writes null, the text says why there is none.
 */
#include "RenderReport.h"

#include "TerminalText.h"

namespace tamo::tools
{
namespace
{
// Seconds of audio per second of processing: 60 s processed in 0.5 s gives 120. A processing time
// of zero gives 0 instead of a division by zero.
double realtimeFactor (const RenderResult& result)
{
    return result.processingSeconds > 0.0 ? result.durationSeconds() / result.processingSeconds : 0.0;
}

juce::String settingsText (const RenderResult& r)
{
    // Filled when the split in use is not the one asked for. With freq 6000 at a sample rate of
    // 8000 Hz the text reads "freq 6000 Hz (split at 3920 Hz: 0.49 x the sample rate)", as 0.49 x
    // 8000 = 3920.
    const auto used = r.splitWasClamped() ? " (split at " + juce::String (juce::roundToInt (r.splitHzUsed))
                                                + " Hz: 0.49 x the sample rate)"
                                          : juce::String();
    return "freq " + juce::String (juce::roundToInt (r.splitHz)) + " Hz" + used + ", threshold "
           + juce::String (r.thresholdDb, 1) + " dB, range " + juce::String (r.rangeDb, 1) + " dB, listen "
           + (r.listen ? "on" : "off") + ", bypass " + (r.bypass ? "on" : "off");
}
} // namespace

juce::String formatRenderReport (const RenderResult& r, RenderOptions::Report kind)
{
    if (kind == RenderOptions::Report::json)
    {
        // A raw pointer until the return statement wraps it in a juce::var, whose reference count
        // then frees it. A return added in between would leak it.
        auto* object = new juce::DynamicObject();
        object->setProperty ("input", r.inputFile.getFullPathName());
        object->setProperty ("output", r.outputFile.getFullPathName());
        object->setProperty ("durationSeconds", r.durationSeconds());
        object->setProperty ("sampleRate", r.sampleRate);
        object->setProperty ("channels", r.channels);
        object->setProperty ("samples", r.samples);
        object->setProperty ("preset", r.presetName);
        object->setProperty ("freqHz", r.splitHz);
        // The corner really used; freqHz above holds the value that was set.
        object->setProperty ("splitHz", r.splitHzUsed);
        object->setProperty ("thresholdDb", r.thresholdDb);
        object->setProperty ("rangeDb", r.rangeDb);
        object->setProperty ("listen", r.listen);
        object->setProperty ("bypass", r.bypass);
        object->setProperty ("blockSize", r.blockSize);
        // Figures that did not happen are null: no reduction while bypassed, no rate for no samples.
        object->setProperty ("maxGainReductionDb", r.bypass ? juce::var() : juce::var (r.maxGainReductionDb));
        object->setProperty ("meanGainReductionDb", r.bypass ? juce::var() : juce::var (r.meanGainReductionDb));
        object->setProperty ("nonFiniteInputSamples", r.nonFiniteInputSamples);
        object->setProperty ("processingSeconds", r.processingSeconds);
        object->setProperty ("totalSeconds", r.totalSeconds);
        object->setProperty ("realtimeFactor", r.samples > 0 ? juce::var (realtimeFactor (r)) : juce::var());
        // The second argument puts the whole object on one line, so the output is one line per
        // render.
        return juce::JSON::toString (juce::var (object), true) + "\n";
    }

    juce::String text;
    // File and preset names as they may go to a terminal.
    const auto line = [&text] (const juce::String& name, const juce::String& value)
    { text << name.paddedRight (' ', 16) << juce::String::fromUTF8 (printableText (value).c_str()) << "\n"; };
    line ("input", r.inputFile.getFullPathName());
    line ("output", r.outputFile.getFullPathName() + " (" + juce::String (r.outputBits) + "-bit"
                        + (r.outputIsFloat ? " float)" : ")"));
    line ("duration", juce::String (r.durationSeconds(), 3) + " s");
    line ("sample rate", juce::String (juce::roundToInt (r.sampleRate)) + " Hz");
    line ("channels", juce::String (r.channels) + (r.channels == 1 ? " (mono)" : " (stereo)"));
    line ("settings",
          (r.presetName.isNotEmpty() ? "preset \"" + r.presetName + "\"; " : juce::String()) + settingsText (r));
    // Bypass is tested first, so an empty file rendered with bypass on reports the bypass.
    line ("gain reduction", r.bypass         ? juce::String ("none: bypass on, the output is the input")
                            : r.samples == 0 ? juce::String ("none: no samples")
                                             : "max " + juce::String (r.maxGainReductionDb, 2) + " dB, mean "
                                                   + juce::String (r.meanGainReductionDb, 2) + " dB");
    // A second line labelled "input", added when samples were replaced.
    if (r.nonFiniteInputSamples > 0)
        line ("input", juce::String (r.nonFiniteInputSamples) + " samples not finite, processed as silence");
    // Shared by both forms of the time line, since an empty file still takes time to check and
    // write.
    const auto inAll = juce::String (r.totalSeconds, 3) + " s in all";
    line ("time", r.samples > 0 ? juce::String (r.processingSeconds, 3) + " s processing ("
                                      + juce::String (juce::roundToInt (realtimeFactor (r))) + "x realtime, block "
                                      + juce::String (r.blockSize) + "), " + inAll
                                : "no samples to process, " + inAll);
    return text;
}
} // namespace tamo::tools
