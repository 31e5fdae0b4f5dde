/*
 * Saves and restores the parameter tree as a binary blob and swaps it between two slots held in
 * memory. A load checks the raw bytes, then the type of the parsed tree, and upgrades and repairs
 * that tree while it is still detached; the live tree is replaced last. Both ways of replacing it
 * finish by making the bool parameters exact, since the new tree may carry values in between.
 */
#include "core/StateManager.h"

#include "core/StateBlobCheck.h"

#include <cmath>

namespace tamo::core
{
StateManager::StateManager (juce::AudioProcessor& processor, int version,
                            juce::AudioProcessorValueTreeState::ParameterLayout parameters)
    : stateVersion (version)
    , apvts (processor, &undoManager, "PARAMS", std::move (parameters))
{
}

// Does nothing here; an override changes the tree in place before it goes live.
void StateManager::upgradeState (juce::ValueTree&, int) {}

void StateManager::writeState (juce::MemoryBlock& dest)
{
    auto copy = apvts.copyState(); // flushes the parameter values under the tree's lock

    if (copy.isValid())
    {
        // Set on the copy and without an undo manager, so saving adds no undo step.
        copy.setProperty ("stateVersion", stateVersion, nullptr);
        copy.setProperty ("editorScale", static_cast<double> (editorScale.load()), nullptr);
    }

    // With false the stream overwrites the block instead of appending to it.
    juce::MemoryOutputStream stream (dest, false);
    copy.writeToStream (stream);
}

void StateManager::readState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (! StateBlobCheck::isSound (data, static_cast<size_t> (sizeInBytes)))
        return;

    auto tree = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
    if (! tree.isValid() || ! tree.hasType (apvts.state.getType()))
        return;

    // A state without a version counts as version 1. One with a higher version than this is loaded
    // without an upgrade.
    const int version = tree.hasProperty ("stateVersion") ? static_cast<int> (tree.getProperty ("stateVersion")) : 1;
    if (version < stateVersion)
        upgradeState (tree, version);

    const auto scale = tree.hasProperty ("editorScale") ? static_cast<double> (tree.getProperty ("editorScale")) : 1.0;
    // NaN, infinity, zero and negative scales all become 1.
    editorScale.store (std::isfinite (scale) && scale > 0.0 ? static_cast<float> (scale) : 1.0f);

    // A value that is not a finite number would reach the DSP as NaN; such a parameter takes its default.
    for (auto child : tree)
        if (! std::isfinite (static_cast<double> (child.getProperty ("value", 0.0))))
            child.removeProperty ("value", nullptr);

    apvts.replaceState (tree); // takes the tree's lock and clears the undo history
    makeBoolParametersExact (apvts.processor, true);
}

void StateManager::makeBoolParametersExact (juce::AudioProcessor& processor, bool announceUnchanged)
{
    for (auto* parameter : processor.getParameters())
    {
        if (auto* flag = dynamic_cast<juce::AudioParameterBool*> (parameter))
        {
            // The framework's own reading decides: a stored 0.7 counts as on and becomes 1.
            const float exact = flag->get() ? 1.0f : 0.0f;
            if (announceUnchanged || parameter->getValue() != exact)
                parameter->setValueNotifyingHost (exact);
        }
    }
}

juce::RangedAudioParameter& StateManager::getParameter (const juce::String& id)
{
    if (auto* parameter = apvts.getParameter (id))
        return *parameter;

    // Made at the first unknown id and then shared by all of them. It is never added to the
    // processor, so the host does not see it.
    if (fallbackParameter == nullptr)
        fallbackParameter = std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{ "__missing__", 1 }, "Missing", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);

    return *fallbackParameter;
}

void StateManager::beginUndoTransaction() { undoManager.beginNewTransaction(); }

// Slot numbers are clamped: 5 stores into slot 1.
void StateManager::storeSlot (int slot) { slots[juce::jlimit (0, 1, slot)] = apvts.copyState(); }

int StateManager::toggleAB()
{
    const int other = 1 - currentSlot;
    storeSlot (currentSlot);

    // A slot never stored is invalid; switching to it keeps the live settings as its starting
    // point.
    if (slots[other].isValid())
    {
        // A ValueTree is a shared handle, so without the copy later edits would change the stored
        // slot as well.
        apvts.replaceState (slots[other].createCopy());
        makeBoolParametersExact (apvts.processor, true);
    }

    currentSlot = other;
    return currentSlot;
}
} // namespace tamo::core
