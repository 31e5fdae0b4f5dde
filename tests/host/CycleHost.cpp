// Loads the built plug-in through JUCE's hosting as a DAW does and takes it through many lives in
// one process: instances created, prepared, run, given an editor, switched off and on again, closed
// and deleted, two at a time.
// Then, as hosts do that end without tidying up, it leaves main with instances (and an editor)
// still alive. Run under valgrind by cycle_host.sh.
// Usage: hushwell_cycle_host <VST3|LV2> <VST3 bundle or LV2 bundle> <rounds>
#include "support/HushwellPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& bundle)
{
    const auto lookup = tamo::test::findHushwell (format, bundle, HUSHWELL_LV2_URI);
    if (lookup.description == nullptr)
    {
        std::cerr << "hushwell_cycle_host: " << lookup.complaint << "\n";
        return nullptr;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*lookup.description, 48000.0, 256, error);
    if (instance != nullptr)
    {
        instance->setPlayConfigDetails (2, 2, 48000.0, 256);
        instance->prepareToPlay (48000.0, 256);
    }
    return instance;
}

void run (juce::AudioPluginInstance& instance, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (7);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        instance.processBlock (buffer, midi);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: hushwell_cycle_host <VST3|LV2> <bundle> <rounds>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const auto format = tamo::test::makeHostFormat (argv[1]);
    const juce::String bundle (argv[2]);

    const int rounds = juce::String (argv[3]).getIntValue();
    for (int round = 0; round < rounds; ++round)
    {
        auto first = load (*format, bundle);
        auto second = load (*format, bundle);
        if (first == nullptr || second == nullptr)
        {
            std::cerr << "hushwell_cycle_host: cannot load " << bundle << "\n";
            return 1;
        }
        run (*first, 20);
        std::unique_ptr<juce::AudioProcessorEditor> editor (first->createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::cerr << "hushwell_cycle_host: the plug-in made no editor\n";
            return 1;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        // Switched off and on again with its editor open, as a DAW's user does between two exports.
        first->releaseResources();
        run (*second, 20);
        first->prepareToPlay (48000.0, 256);
        run (*first, 20);
        editor.reset();
        if (round % 2 == 0)
            first.reset();
        second.reset();
        first.reset();
    }

    // Left alive on purpose: what a host that quits without deleting its plug-ins leaves behind.
    auto* alive = load (*format, bundle).release();
    auto* other = load (*format, bundle).release();
    if (alive == nullptr || other == nullptr)
        return 1;
    run (*alive, 20);
    run (*other, 20);
    auto* editor = alive->createEditorIfNeeded();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    std::cout << "ok: " << rounds << " rounds; leaving with two instances and an editor alive\n";
    juce::ignoreUnused (editor);
    std::exit (0);
}
