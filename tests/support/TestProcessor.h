#pragma once

#include "core/ProcessorBase.h"

namespace tamo::test
{
/** A small processor of the product family for the tests of the layers below the plug-in: the
    base's "bypass", a frequency "freq" (2-12 kHz, 6 kHz), a level "threshold" (-60-0 dB, -30 dB)
    and a switch "listen", factory presets "Default" and "Bright" (5.2 kHz, -40 dB); it passes the audio
    through and has no editor. */
class TestProcessor : public core::ProcessorBase
{
public:
    TestProcessor();

    static core::PluginInfo makeInfo();
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> makeParameters();

    void prepareDsp (double, int) override {}
    void processDsp (juce::AudioBuffer<float>&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};
} // namespace tamo::test
