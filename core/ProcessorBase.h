#pragma once

#include "core/PluginInfo.h"
#include "core/PresetManager.h"
#include "core/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tamo::core
{
/** The maker's common base for its effects: buses, state, presets, diagnostics registration,
    sub-block processing and the fixed answers to the host. A product supplies its identity,
    parameters, factory presets and the DSP hooks. */
class ProcessorBase : public juce::AudioProcessor
{
public:
    ProcessorBase (PluginInfo info, std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters,
                   std::vector<FactoryPreset> factoryPresets);
    ~ProcessorBase() override;

    /** The id and name of the "bypass" parameter every product has. */
    static constexpr const char* bypassId = "bypass";
    static constexpr const char* bypassName = "Bypass";

    /** The "bypass" parameter every product has, first in the host's order. */
    static std::unique_ptr<juce::AudioParameterBool> makeBypassParameter();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    virtual void prepareDsp (double sampleRate, int maxSubBlock) = 0;
    virtual void processDspWithSidechain (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain);
    virtual void processDsp (juce::AudioBuffer<float>& main) = 0;
    virtual void processMidi (juce::MidiBuffer& midi, int startSample, int numSamples);
    virtual void releaseDsp();

    /** While alive, getBypassParameter() answers null on the thread that made it. JUCE's LV2
        wrapper tells the bypass parameter's listeners its value again on every block when the
        processor names one, which takes their locks on the audio thread; without one it just calls
        processBlock, which applies the bypass all the same. */
    class BypassHiddenOnThisThread
    {
    public:
        explicit BypassHiddenOnThisThread (ProcessorBase& processorToUse) noexcept;
        ~BypassHiddenOnThisThread();
        BypassHiddenOnThisThread (const BypassHiddenOnThisThread&) = delete;
        BypassHiddenOnThisThread& operator= (const BypassHiddenOnThisThread&) = delete;

    private:
        ProcessorBase& processor;
    };

    int getMaxSubBlock() const noexcept { return maxSubBlock; }
    bool isPrepared() const noexcept { return prepared; }

    const PluginInfo info;
    /** The plug-in format the host loaded, as the settings menu names it: JUCE's name of its
        wrapper, or the one a wrapper of our own sets before the editor opens ("CLAP"). */
    juce::String formatName;
    StateManager stateManager;
    PresetManager presetManager;

    /** Set by the first editor to what it wants kept across editor close and reopen, for as long
        as the processor lives; the processor never looks inside. */
    std::shared_ptr<void> editorResources;

protected:
    juce::AudioParameterBool* bypassParameter = nullptr;

private:
    static BusesProperties makeBuses (const PluginInfo& info);
    static juce::AudioProcessorValueTreeState::ParameterLayout
    makeLayout (std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters);

    bool prepared = false;
    int maxSubBlock = 512;
    std::atomic<std::thread::id> bypassHiddenOn{};
    /** Held in the plug-in formats: the framework's message thread waits while idle. */
    std::shared_ptr<void> messageThreadRest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorBase)
};
} // namespace tamo::core
