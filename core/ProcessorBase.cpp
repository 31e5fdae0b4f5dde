/*
 * Connects a product's DSP hooks to the host: it declares the buses, builds the parameter tree
 * with bypass in front, and hands state to StateManager and presets to PresetManager. The
 * constructor sets these up from the PluginInfo, and prepareToPlay then fixes the largest
 * sub-block and opens the gate for audio. From there processBlock cuts each host buffer into
 * pieces of at most that size and passes them to the MIDI hook, if wanted, and then the DSP hook.
 * Until prepareToPlay has run, and again after releaseResources, processBlock returns without
 * touching the buffer.
 */
#include "core/ProcessorBase.h"

#include "core/Diagnostics.h"
#include "core/MessageThreadRest.h"
#include "core/Platform.h"

namespace tamo::core
{
juce::AudioProcessor::BusesProperties ProcessorBase::makeBuses (const PluginInfo& info)
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    // The sidechain starts disabled, so processBlock must cope with its having no channels.
    // withInput returns a changed copy, hence the assignment.
    if (info.hasSidechain)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
    return buses;
}

// Off by default. PresetManager skips this id when it resets, loads and saves, so changing presets
// leaves the bypass as it is.
std::unique_ptr<juce::AudioParameterBool> ProcessorBase::makeBypassParameter()
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ bypassId, 1 }, bypassName, false);
}

juce::AudioProcessorValueTreeState::ParameterLayout
ProcessorBase::makeLayout (std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Bypass takes index 0, so the product's first parameter lands at index 1, its second at 2.
    layout.add (makeBypassParameter());
    for (auto& parameter : parameters)
        layout.add (std::move (parameter));
    return layout;
}

// The base is built first and reads pluginInfo before it is moved from; the members after it must
// read info instead. They are built in declaration order, so info has to stay ahead of
// stateManager, and stateManager ahead of presetManager, which keeps a reference to its tree.
ProcessorBase::ProcessorBase (PluginInfo pluginInfo,
                              std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters,
                              std::vector<FactoryPreset> factoryPresets)
    : juce::AudioProcessor (makeBuses (pluginInfo))
    , info (std::move (pluginInfo))
    , formatName (getWrapperTypeDescription (wrapperType))
    , stateManager (*this, info.stateVersion, makeLayout (std::move (parameters)))
    , presetManager (stateManager.apvts, info.name, std::move (factoryPresets), info.brand)
{
    // A non-owning pointer: the parameter belongs to the tree, which received it through
    // makeLayout.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (stateManager.apvts.getParameter (bypassId));
    if (wrapperType == wrapperType_VST3 || wrapperType == wrapperType_LV2)
        messageThreadRest = MessageThreadRest::hold();

    auto& diagnostics = Diagnostics::instance();
    diagnostics.registerProduct (info.brand.toStdString(), info.name.toStdString());
    diagnostics.processorCreated();
    diagnostics.log ("processor CTOR %s v%s", info.name.toRawUTF8(), info.version.toRawUTF8());
}

ProcessorBase::~ProcessorBase()
{
    auto& diagnostics = Diagnostics::instance();
    diagnostics.log ("processor DTOR %s", info.name.toRawUTF8());
    diagnostics.processorDestroyed();
}

const juce::String ProcessorBase::getName() const { return info.name; }

void ProcessorBase::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    Diagnostics::instance().log ("prepareToPlay sr=%.0f block=%d", sampleRate, samplesPerBlock);
    // At least 1, because the loops in processBlock advance by this value and a step of 0 would
    // never end.
    maxSubBlock = juce::jmax (1, samplesPerBlock);
    prepareDsp (sampleRate, maxSubBlock);
    // Set last, so that processBlock does not call the DSP hooks before prepareDsp has returned.
    prepared = true;
}

void ProcessorBase::releaseResources()
{
    prepared = false;
    releaseDsp();
}

void ProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    Diagnostics::instance().lastAudioBeatMs = platform::tickMs();

    const int numSamples = buffer.getNumSamples();
    if (! prepared || buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    if (! info.hasSidechain)
    {
        if (numSamples <= maxSubBlock)
        {
            if (info.wantsMidi)
                processMidi (midi, 0, numSamples);
            processDsp (buffer);
            return;
        }

        // With 1200 samples and a limit of 512, the pieces start at 0, 512 and 1024 and hold 512,
        // 512 and 176 samples.
        for (int start = 0; start < numSamples; start += maxSubBlock)
        {
            const int n = juce::jmin (numSamples - start, maxSubBlock);
            // Refers to the host's samples without copying them, so the hook's output lands in
            // place.
            juce::AudioBuffer<float> sub (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            // The hook gets the whole MidiBuffer with its time stamps unshifted; start and n tell
            // it which part belongs to the coming piece.
            if (info.wantsMidi)
                processMidi (midi, start, n);
            processDsp (sub);
        }
        return;
    }

    // Main is output bus 0 and the sidechain is input bus 1. With both stereo, main is channels 0
    // and 1 and the sidechain channels 2 and 3.
    auto mainView = getBusBuffer (buffer, false, 0);
    auto sidechainView = getBusBuffer (buffer, true, 1);
    if (mainView.getNumChannels() == 0)
        return;

    for (int start = 0; start < numSamples; start += maxSubBlock)
    {
        const int n = juce::jmin (numSamples - start, maxSubBlock);
        juce::AudioBuffer<float> main (mainView.getArrayOfWritePointers(), mainView.getNumChannels(), start, n);
        if (info.wantsMidi)
            processMidi (midi, start, n);

        if (sidechainView.getNumChannels() > 0)
        {
            juce::AudioBuffer<float> sidechain (sidechainView.getArrayOfWritePointers(), sidechainView.getNumChannels(),
                                                start, n);
            processDspWithSidechain (main, sidechain);
        }
        else
        {
            // Without a connected sidechain the hook gets a buffer of zero channels, so an
            // override must check the channel count before reading.
            juce::AudioBuffer<float> empty;
            processDspWithSidechain (main, empty);
        }
    }
}

double ProcessorBase::getTailLengthSeconds() const { return 0.0; }
bool ProcessorBase::acceptsMidi() const { return info.wantsMidi; }
bool ProcessorBase::producesMidi() const { return false; }
juce::AudioProcessorParameter* ProcessorBase::getBypassParameter() const
{
    // A default thread id matches no running thread, so with no guard alive every caller gets the
    // parameter.
    return bypassHiddenOn.load (std::memory_order_relaxed) == std::this_thread::get_id() ? nullptr : bypassParameter;
}

ProcessorBase::BypassHiddenOnThisThread::BypassHiddenOnThisThread (ProcessorBase& processorToUse) noexcept
    : processor (processorToUse)
{
    // There is one slot per processor, so guards must not nest or overlap: the end of one clears
    // the slot for both.
    processor.bypassHiddenOn.store (std::this_thread::get_id(), std::memory_order_relaxed);
}

ProcessorBase::BypassHiddenOnThisThread::~BypassHiddenOnThisThread()
{
    processor.bypassHiddenOn.store (std::thread::id{}, std::memory_order_relaxed);
}
bool ProcessorBase::hasEditor() const { return true; }
// Factory presets are not offered as host programs; they are loaded through presetManager.
int ProcessorBase::getNumPrograms() { return 1; }
int ProcessorBase::getCurrentProgram() { return 0; }
void ProcessorBase::setCurrentProgram (int) {}

const juce::String ProcessorBase::getProgramName (int)
{
    // Hosts and Steinberg's validator refuse a program list whose only program has no name.
    return "Default";
}

void ProcessorBase::changeProgramName (int, const juce::String&) {}

void ProcessorBase::getStateInformation (juce::MemoryBlock& dest) { stateManager.writeState (dest); }

void ProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    stateManager.readState (data, sizeInBytes);
}

bool ProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();
    // Main input and output must match because the DSP works in place: mono in with stereo out is
    // refused.
    if (mainIn != mainOut || mainIn.isDisabled())
        return false;

    if (info.hasSidechain && layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);
        if (! sidechain.isDisabled() && sidechain != juce::AudioChannelSet::mono()
            && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    if (info.stereoOnly)
        return mainOut == juce::AudioChannelSet::stereo();

    return mainOut == juce::AudioChannelSet::mono() || mainOut == juce::AudioChannelSet::stereo();
}

// A product that ignores its sidechain need not override this; its processDsp still gets the main
// channels alone.
void ProcessorBase::processDspWithSidechain (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>&)
{
    processDsp (main);
}

void ProcessorBase::processMidi (juce::MidiBuffer&, int, int) {}
void ProcessorBase::releaseDsp() {}
} // namespace tamo::core
