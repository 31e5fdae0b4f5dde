#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace tamo::core
{
/** The plug-in's saved state: parameter tree, undo history, A/B slots and editor scale. */
class StateManager
{
public:
    StateManager (juce::AudioProcessor& processor, int stateVersion,
                  juce::AudioProcessorValueTreeState::ParameterLayout parameters);
    virtual ~StateManager() = default;

    /** Called for states saved with a lower state version. */
    virtual void upgradeState (juce::ValueTree& state, int fromVersion);

    void writeState (juce::MemoryBlock& dest);

    /** Replaces the live state; unreadable or foreign data leaves everything as it was. */
    void readState (const void* data, int sizeInBytes);

    /** Never fails: an unknown id gets the shared "__missing__" placeholder. */
    juce::RangedAudioParameter& getParameter (const juce::String& id);

    /** Makes the next parameter edits one undo step of their own. */
    void beginUndoTransaction();

    /** Sets every bool parameter to exactly 0 or 1 (the state it counts as) and tells the host.
        A host may set a bool to any value in between, which the framework keeps as it is, and a
        load that finds the same state in the new tree leaves it so; hosts then read back
        neither 0 nor 1. After a state load unchanged values are announced too: a host that
        keeps its own copy of the value (LV2) learns the exact one. */
    static void makeBoolParametersExact (juce::AudioProcessor& processor, bool announceUnchanged);

    void storeSlot (int slot);
    int toggleAB();
    int getCurrentSlot() const noexcept { return currentSlot; }

    const int stateVersion;
    juce::UndoManager undoManager{ 30720, 30 };
    juce::AudioProcessorValueTreeState apvts;
    std::atomic<float> editorScale{ 1.0f };

private:
    std::unique_ptr<juce::AudioParameterFloat> fallbackParameter;
    juce::ValueTree slots[2];
    int currentSlot = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateManager)
};
} // namespace tamo::core
