#pragma once

#include "plugins/Hushwell/Editor.h"
#include "plugins/Hushwell/Processor.h"
#include "signals/SibilantSignal.h"

namespace tamo::test::signals
{
/** Plays the sibilant demo signal through a processor in 33 ms steps and steps the editor's
    windows and state poll after each one, on a simulated clock: the editor then shows what it
    would show after that much real time with audio flowing. */
class LiveFeed
{
public:
    explicit LiveFeed (plugins::hushwell::Processor& processorToUse, double sampleRateToUse = 48000.0)
        : processor (processorToUse)
        , sampleRate (sampleRateToUse)
        , signal (SibilantSignal (sampleRateToUse).speechLike (6.0, 2))
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Plays seconds of the signal (looping) and steps the editor's timers at every 33 ms. */
    void play (plugins::hushwell::Editor* editor, double seconds, float gain = 1.0f)
    {
        const int stepSamples = (int) (stepMs * 0.001 * sampleRate);
        for (double done = 0.0; done < seconds; done += stepMs * 0.001)
        {
            juce::AudioBuffer<float> chunk (2, stepSamples);
            for (int i = 0; i < stepSamples; ++i)
            {
                for (int c = 0; c < 2; ++c)
                    chunk.setSample (c, i, gain * signal.getSample (c, position));
                position = (position + 1) % signal.getNumSamples();
            }
            juce::MidiBuffer midi;
            processor.processBlock (chunk, midi);
            step (editor);
        }
    }

    /** One 33 ms step of the editor's timers without audio. */
    void step (plugins::hushwell::Editor* editor)
    {
        clockMs += stepMs;
        if (editor == nullptr)
            return;
        for (auto& window : editor->front.getWindows())
        {
            if (auto* gr = dynamic_cast<gui::zirivirez::GainReductionView*> (window.get()))
                gr->tick (gr->getLastTickMs() + stepMs);
            else if (auto* meters = dynamic_cast<gui::zirivirez::LevelMetersView*> (window.get()))
                meters->tick (meters->getLastTickMs() + stepMs);
        }
        editor->front.pollStateBoxes();
    }

    static constexpr double stepMs = 33.0;
    static constexpr int blockSize = 512;

private:
    plugins::hushwell::Processor& processor;
    double sampleRate;
    juce::AudioBuffer<float> signal;
    int position = 0;
    double clockMs = 0.0;
};
} // namespace tamo::test::signals
