#pragma once

#include "core/ParameterChangeRelay.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tamo::plugins::hushwell::vst3
{
/** The component the host sees: JUCE's VST3 component, with the audio thread kept clean.

    JUCE's process() hands every parameter change in the host's queues to setValueNotifyingHost on
    the audio thread, which takes the listeners' locks, and copies the input bus's channel mapping
    (a vector) on every block, which allocates. Here the queues' values are stored into the
    parameters (atomic stores) and their listeners told from the message thread; JUCE's process()
    is still called every block, without audio and without the queues, for the process context and
    the parameter changes it reports back; and the audio goes straight to processBlock for the
    layouts the plug-in has (one bus in, one out, mono or stereo), with the framework's callback
    lock around it. Any other call goes to JUCE's component as it came. */
class Component final : public Steinberg::Vst::IComponent,
                        public Steinberg::Vst::IAudioProcessor,
                        public Steinberg::Vst::IConnectionPoint,
                        public Steinberg::Vst::IUnitInfo,
                        public Steinberg::Vst::IProcessContextRequirements
{
public:
    /** Takes over the reference to JUCE's component. */
    Component (Steinberg::FUnknown* juceComponent, juce::AudioProcessor& processor);

    Component (const Component&) = delete;
    Component& operator= (const Component&) = delete;

    /** Every edit controller JUCE's factory makes, so that a component connected to one can keep it
        from hearing the host's own changes back (it would send them to the host as edits). */
    static void noteController (Steinberg::Vst::IEditController* controller);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& in,
                                                  Steinberg::Vst::RoutingInfo& out) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs,
                                                      Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs,
                                                      Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arrangement) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 size) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

    // IUnitInfo
    Steinberg::int32 PLUGIN_API getUnitCount() override;
    Steinberg::tresult PLUGIN_API getUnitInfo (Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    Steinberg::int32 PLUGIN_API getProgramListCount() override;
    Steinberg::tresult PLUGIN_API getProgramListInfo (Steinberg::int32 listIndex,
                                                      Steinberg::Vst::ProgramListInfo& info) override;
    Steinberg::tresult PLUGIN_API getProgramName (Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                  Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API getProgramInfo (Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                  Steinberg::Vst::CString attributeId,
                                                  Steinberg::Vst::String128 attributeValue) override;
    Steinberg::tresult PLUGIN_API hasProgramPitchNames (Steinberg::Vst::ProgramListID listId,
                                                        Steinberg::int32 programIndex) override;
    Steinberg::tresult PLUGIN_API getProgramPitchName (Steinberg::Vst::ProgramListID listId,
                                                       Steinberg::int32 programIndex, Steinberg::int16 midiPitch,
                                                       Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
    Steinberg::tresult PLUGIN_API selectUnit (Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult PLUGIN_API getUnitByBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                                Steinberg::int32 busIndex, Steinberg::int32 channel,
                                                Steinberg::Vst::UnitID& unitId) override;
    Steinberg::tresult PLUGIN_API setUnitProgramData (Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex,
                                                      Steinberg::IBStream* data) override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    ~Component();

    void takeParameterChanges (Steinberg::Vst::IParameterChanges& changes) noexcept;
    bool processesDirectly (const Steinberg::Vst::ProcessData& data) const noexcept;
    void processAudio (Steinberg::Vst::ProcessData& data) noexcept;
    void useController (Steinberg::Vst::IEditController* controllerToUse);
    void tellListeners (const std::function<void()>& tell);

    std::atomic<Steinberg::uint32> references{ 1 };
    Steinberg::FUnknown* const wrapped;
    Steinberg::Vst::IComponent* const component;
    Steinberg::Vst::IAudioProcessor* const audioProcessor;
    Steinberg::Vst::IConnectionPoint* const connectionPoint;
    Steinberg::Vst::IUnitInfo* const unitInfo;
    Steinberg::Vst::IProcessContextRequirements* const contextRequirements;

    juce::AudioProcessor& processor;
    std::unique_ptr<core::ParameterChangeRelay> relay; // gone before JUCE's component and the processor
    /** The host's parameter ids in the processor's order, as JUCE's wrapper gives them. */
    std::vector<Steinberg::Vst::ParamID> parameterIds;
    juce::MidiBuffer noMidi;
    std::recursive_mutex controllerLock; // connect and disconnect come on the host's thread, deliveries on JUCE's
    Steinberg::Vst::IEditController* controller = nullptr; // a reference held while connected
};
} // namespace tamo::plugins::hushwell::vst3
