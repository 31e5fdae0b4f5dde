#include "RenderReport.h"

namespace tamo::tools
{
namespace
{
double realtimeFactor (const RenderResult& result)
{
    return result.processingSeconds > 0.0 ? result.durationSeconds() / result.processingSeconds : 0.0;
}

juce::String settingsText (const RenderResult& r)
{
    return "freq " + juce::String (r.splitHz, 0) + " Hz, threshold " + juce::String (r.thresholdDb, 1) + " dB, range "
           + juce::String (r.rangeDb, 1) + " dB, listen " + (r.listen ? "on" : "off") + ", bypass "
           + (r.bypass ? "on" : "off");
}
} // namespace

juce::String formatRenderReport (const RenderResult& r, RenderOptions::Report kind)
{
    if (kind == RenderOptions::Report::json)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("input", r.inputFile.getFullPathName());
        object->setProperty ("output", r.outputFile.getFullPathName());
        object->setProperty ("durationSeconds", r.durationSeconds());
        object->setProperty ("sampleRate", r.sampleRate);
        object->setProperty ("channels", r.channels);
        object->setProperty ("samples", r.samples);
        object->setProperty ("preset", r.presetName);
        object->setProperty ("freqHz", r.splitHz);
        object->setProperty ("thresholdDb", r.thresholdDb);
        object->setProperty ("rangeDb", r.rangeDb);
        object->setProperty ("listen", r.listen);
        object->setProperty ("bypass", r.bypass);
        object->setProperty ("blockSize", r.blockSize);
        object->setProperty ("maxGainReductionDb", r.maxGainReductionDb);
        object->setProperty ("meanGainReductionDb", r.meanGainReductionDb);
        object->setProperty ("processingSeconds", r.processingSeconds);
        object->setProperty ("totalSeconds", r.totalSeconds);
        object->setProperty ("realtimeFactor", realtimeFactor (r));
        return juce::JSON::toString (juce::var (object), true) + "\n";
    }

    juce::String text;
    const auto line = [&text] (const juce::String& name, const juce::String& value)
    { text << name.paddedRight (' ', 16) << value << "\n"; };
    line ("input", r.inputFile.getFullPathName());
    line ("output", r.outputFile.getFullPathName() + " (" + juce::String (r.outputBits) + "-bit"
                        + (r.outputIsFloat ? " float)" : ")"));
    line ("duration", juce::String (r.durationSeconds(), 3) + " s");
    line ("sample rate", juce::String (r.sampleRate, 0) + " Hz");
    line ("channels", juce::String (r.channels) + (r.channels == 1 ? " (mono)" : " (stereo)"));
    line ("settings",
          (r.presetName.isNotEmpty() ? "preset \"" + r.presetName + "\"; " : juce::String()) + settingsText (r));
    line ("gain reduction", "max " + juce::String (r.maxGainReductionDb, 2) + " dB, mean "
                                + juce::String (r.meanGainReductionDb, 2) + " dB");
    line ("time", juce::String (r.processingSeconds, 3) + " s processing ("
                      + juce::String (juce::roundToInt (realtimeFactor (r))) + "x realtime, block "
                      + juce::String (r.blockSize) + "), " + juce::String (r.totalSeconds, 3) + " s in all");
    return text;
}
} // namespace tamo::tools
