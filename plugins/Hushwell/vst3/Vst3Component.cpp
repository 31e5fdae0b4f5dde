/*
 * Stands between a VST3 host and JUCE's own component: it passes most calls straight on, but takes
 * over the host's parameter changes, plain mono and stereo audio, and the tie to the edit
 * controller. In each block the last value of every usable queue goes through the relay into the
 * processor before any audio is made; the relay later tells the listeners, by way of
 * tellListeners, with JUCE's controller left out. That controller is looked up in a table shared
 * by all components, so noteController has to have entered it before connect or notify searches.
 * controllerLock guards the controller in use, and the table has a lock of its own.
 */
#include "plugins/Hushwell/vst3/Vst3Component.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace tamo::plugins::hushwell::vst3
{
using namespace Steinberg;

namespace
{
// A successful queryInterface adds a reference, so the caller owns one on the returned pointer and
// has to release it. A null object, or one without the interface, gives null.
template <typename Interface>
Interface* interfaceOf (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

/** The edit controllers JUCE's factory made, by the address of the whole object (which is what
    JUCE's controller sends in its connection message) and by interface. */
struct Controllers
{
    struct Entry
    {
        // Kept as a number because it is only ever compared with the number in JUCE's message,
        // never turned back into a pointer.
        std::uintptr_t object;
        Vst::IEditController* controller;
    };

    // Guards entries. Components of several plug-in instances search the same table while new
    // controllers may be entered.
    std::mutex lock;
    std::vector<Entry> entries;

    // Created at first use and shared by every component in this module, since the controller is
    // made apart from the component it will belong to.
    static Controllers& instance()
    {
        static Controllers controllers;
        return controllers;
    }

    // Either key is enough. A caller that has only one passes 0 or null for the other, which
    // matches nothing because noteController enters no null controller. The result carries no
    // added reference; useController takes one.
    Vst::IEditController* find (std::uintptr_t object, const Vst::IEditController* controller)
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (const auto& entry : entries)
            if (entry.object == object || entry.controller == controller)
                return entry.controller;
        return nullptr;
    }
};

/** The id JUCE's VST3 wrapper gives a parameter: the hash of its id string, with the top bit
    cleared for Studio One. */
Vst::ParamID hostIdOf (const juce::AudioProcessorParameter& parameter, int index)
{
    // A parameter without an id string is hashed by its index as text, so the third one uses "2".
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    const auto id = withId != nullptr ? withId->paramID : juce::String (index);
    auto hash = static_cast<Vst::ParamID> (id.hashCode());
    // ParamID has 32 bits, so the shift is 31 and the mask keeps the lower 31: a hash of
    // 0x80000005 becomes 0x00000005. The ids have to equal those the host got from JUCE's
    // controller, or takeParameterChanges finds no parameter for its queues.
    hash &= ~(static_cast<Vst::ParamID> (1) << (sizeof (Vst::ParamID) * 8 - 1));
    return hash;
}
} // namespace

// Enters a controller without taking a reference. The object address comes from dynamic_cast to
// void*, which gives the start of the whole object; with several base classes the IEditController
// pointer can be a different address, hence the two keys.
void Component::noteController (Vst::IEditController* controller)
{
    if (controller == nullptr)
        return;
    auto& controllers = Controllers::instance();
    const std::lock_guard<std::mutex> guard (controllers.lock);
    // An address that comes again belongs to a new controller.
    const auto object = reinterpret_cast<std::uintptr_t> (dynamic_cast<void*> (controller));
    auto& entries = controllers.entries;
    // An entry that shares just one of the two keys is dropped too, as find accepts either and
    // could otherwise return the older controller.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [&] (const Controllers::Entry& entry)
                                   { return entry.object == object || entry.controller == controller; }),
                   entries.end());
    entries.push_back ({ object, controller });
}

// Takes over the caller's reference on juceComponent: none is added here, yet the destructor
// releases one. Each interfaceOf adds a reference of its own, and a null member means that JUCE's
// component lacks that interface.
Component::Component (FUnknown* juceComponent, juce::AudioProcessor& processorToUse)
    : wrapped (juceComponent)
    , component (interfaceOf<Vst::IComponent> (juceComponent))
    , audioProcessor (interfaceOf<Vst::IAudioProcessor> (juceComponent))
    , connectionPoint (interfaceOf<Vst::IConnectionPoint> (juceComponent))
    , unitInfo (interfaceOf<Vst::IUnitInfo> (juceComponent))
    , contextRequirements (interfaceOf<Vst::IProcessContextRequirements> (juceComponent))
    , processor (processorToUse)
    , relay (std::make_unique<core::ParameterChangeRelay> (processorToUse))
{
    const auto& parameters = processor.getParameters();
    // The position in parameterIds is the processor's parameter index; takeParameterChanges relies
    // on that to turn a found id into an index for the relay.
    for (int i = 0; i < parameters.size(); ++i)
        parameterIds.push_back (hostIdOf (*parameters.getUnchecked (i), i));
    // The relay hands over its delivery as a function, so that tellListeners can change the
    // listener list just before and after it.
    relay->aroundDelivery = [this] (const std::function<void()>& tell) { tellListeners (tell); };
}

Component::~Component()
{
    // The relay goes first because its delivery hook captures this object and uses the controller
    // released next.
    relay.reset();
    if (controller != nullptr)
        controller->release();
    // These are all references to one JUCE object, each from its own queryInterface, with the one
    // taken over in the constructor released last.
    for (FUnknown* held : std::initializer_list<FUnknown*>{ component, audioProcessor, connectionPoint, unitInfo,
                                                            contextRequirements, wrapped })
        if (held != nullptr)
            held->release();
}

//==============================================================================
tresult PLUGIN_API Component::queryInterface (const TUID interfaceId, void** object)
{
    // The reference is added before the pointer is handed out, as the caller will release it. Each
    // use casts to the exact interface first, because with multiple inheritance every base has its
    // own address within the object.
    auto give = [&] (auto* pointer)
    {
        addRef();
        *object = pointer;
        return kResultOk;
    };
    // FUnknown and IPluginBase are bases of more than one interface here or reached through one,
    // so all three ids give the IComponent pointer. Asking for FUnknown thus yields the same
    // address each time, which is how COM-style objects are compared.
    if (FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid)
        || FUnknownPrivate::iidEqual (interfaceId, IPluginBase::iid)
        || FUnknownPrivate::iidEqual (interfaceId, Vst::IComponent::iid))
        return give (static_cast<Vst::IComponent*> (this));
    // This and the next three interfaces are offered only when JUCE's component has them. That is
    // why the forwarding methods further down use their pointers without a null check.
    if (FUnknownPrivate::iidEqual (interfaceId, Vst::IAudioProcessor::iid) && audioProcessor != nullptr)
        return give (static_cast<Vst::IAudioProcessor*> (this));
    if (FUnknownPrivate::iidEqual (interfaceId, Vst::IConnectionPoint::iid) && connectionPoint != nullptr)
        return give (static_cast<Vst::IConnectionPoint*> (this));
    if (FUnknownPrivate::iidEqual (interfaceId, Vst::IUnitInfo::iid) && unitInfo != nullptr)
        return give (static_cast<Vst::IUnitInfo*> (this));
    if (FUnknownPrivate::iidEqual (interfaceId, Vst::IProcessContextRequirements::iid)
        && contextRequirements != nullptr)
        return give (static_cast<Vst::IProcessContextRequirements*> (this));
    // JUCE's own interfaces (its controller finds the processor through one) are JUCE's to answer.
    return wrapped->queryInterface (interfaceId, object);
}

uint32 PLUGIN_API Component::addRef() { return ++references; }

uint32 PLUGIN_API Component::release()
{
    // The count is copied because the member no longer exists after the delete.
    const auto left = --references;
    if (left == 0)
        delete this;
    return left;
}

//==============================================================================
tresult PLUGIN_API Component::initialize (FUnknown* context) { return component->initialize (context); }
tresult PLUGIN_API Component::terminate() { return component->terminate(); }
tresult PLUGIN_API Component::getControllerClassId (TUID classId) { return component->getControllerClassId (classId); }
tresult PLUGIN_API Component::setIoMode (Vst::IoMode mode) { return component->setIoMode (mode); }

int32 PLUGIN_API Component::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return component->getBusCount (type, dir);
}

tresult PLUGIN_API Component::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return component->getBusInfo (type, dir, index, bus);
}

tresult PLUGIN_API Component::getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out)
{
    return component->getRoutingInfo (in, out);
}

tresult PLUGIN_API Component::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    return component->activateBus (type, dir, index, state);
}

tresult PLUGIN_API Component::setActive (TBool state)
{
    // The relay starts before JUCE's component becomes active and stops after it has become
    // inactive, so it is running for the whole time in which blocks can set parameters.
    if (state)
        relay->start();
    const auto result = component->setActive (state);
    if (! state)
        relay->stop();
    return result;
}

tresult PLUGIN_API Component::setState (IBStream* state) { return component->setState (state); }

tresult PLUGIN_API Component::getState (IBStream* state)
{
    // The values the host's queues set since the message thread last looked are in the parameters
    // but not yet in the tree the state is written from.
    relay->deliver();
    return component->getState (state);
}

//==============================================================================
tresult PLUGIN_API Component::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                  Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    return audioProcessor->setBusArrangements (inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API Component::getBusArrangement (Vst::BusDirection dir, int32 index,
                                                 Vst::SpeakerArrangement& arrangement)
{
    return audioProcessor->getBusArrangement (dir, index, arrangement);
}

tresult PLUGIN_API Component::canProcessSampleSize (int32 size) { return audioProcessor->canProcessSampleSize (size); }
uint32 PLUGIN_API Component::getLatencySamples() { return audioProcessor->getLatencySamples(); }
tresult PLUGIN_API Component::setupProcessing (Vst::ProcessSetup& setup)
{
    return audioProcessor->setupProcessing (setup);
}
tresult PLUGIN_API Component::setProcessing (TBool state) { return audioProcessor->setProcessing (state); }
uint32 PLUGIN_API Component::getTailSamples() { return audioProcessor->getTailSamples(); }

tresult PLUGIN_API Component::process (Vst::ProcessData& data)
{
    // Comes before both audio paths, so that the block is already processed with the new values.
    if (data.inputParameterChanges != nullptr)
        takeParameterChanges (*data.inputParameterChanges);

    // A shallow copy: the host's structure stays as it was, while buffers, context and output
    // changes are still shared. Without its input changes JUCE cannot apply the same values a
    // second time and tell listeners of them itself.
    auto forJuce = data;
    forJuce.inputParameterChanges = nullptr;
    if (! processesDirectly (data))
        return audioProcessor->process (forJuce);

    // JUCE's own: the process context and the changes it reports to the host, without audio.
    forJuce.numSamples = 0;
    // With no buses and no samples JUCE touches none of the host's audio, which processAudio then
    // handles from the untouched data.
    forJuce.numInputs = 0;
    forJuce.numOutputs = 0;
    forJuce.inputs = nullptr;
    forJuce.outputs = nullptr;
    audioProcessor->process (forJuce);

    processAudio (data);
    return kResultTrue;
}

// Only the last point of a queue counts, and it holds for the whole block: points of 0.2 at sample
// 0 and 0.7 at sample 64 set 0.7 from the start. Empty queues, unreadable points and unknown ids
// are skipped.
void Component::takeParameterChanges (Vst::IParameterChanges& changes) noexcept
{
    const auto count = changes.getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        auto* queue = changes.getParameterData (i);
        if (queue == nullptr || queue->getPointCount() <= 0)
            continue;
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        if (queue->getPoint (queue->getPointCount() - 1, offset, value) != kResultTrue)
            continue;
        const auto id = queue->getParameterId();
        const auto found = std::find (parameterIds.begin(), parameterIds.end(), id);
        if (found != parameterIds.end())
            relay->set (static_cast<int> (found - parameterIds.begin()),
                        static_cast<float> (std::clamp (value, 0.0, 1.0)));
    }
}

// True only for 32-bit blocks with one output bus of one or two channels, as many inputs as
// outputs in the processor, and no null channel. Anything else, such as a second input bus or a
// block of zero samples, is left to JUCE. processAudio relies on these checks and repeats none.
bool Component::processesDirectly (const Vst::ProcessData& data) const noexcept
{
    const auto channels = processor.getTotalNumOutputChannels();
    if (data.symbolicSampleSize != Vst::kSample32 || data.numSamples <= 0 || data.numOutputs != 1
        || data.outputs == nullptr || data.outputs[0].numChannels != channels
        || data.outputs[0].channelBuffers32 == nullptr || channels < 1 || channels > 2
        || processor.getTotalNumInputChannels() != channels || data.numInputs > 1)
        return false;
    // An absent input bus is accepted; processAudio then feeds silence. One that is present has to
    // match the output's channel count.
    if (data.numInputs == 1
        && (data.inputs == nullptr || data.inputs[0].numChannels != channels
            || data.inputs[0].channelBuffers32 == nullptr))
        return false;
    for (int c = 0; c < channels; ++c)
        if (data.outputs[0].channelBuffers32[c] == nullptr
            || (data.numInputs == 1 && data.inputs[0].channelBuffers32[c] == nullptr))
            return false;
    return true;
}

void Component::processAudio (Vst::ProcessData& data) noexcept
{
    const int channels = data.outputs[0].numChannels;
    const auto frames = static_cast<size_t> (data.numSamples);
    // Two entries suffice because processesDirectly refuses more than two channels.
    float* buffers[2] = {};
    for (int c = 0; c < channels; ++c)
    {
        float* out = data.outputs[0].channelBuffers32[c];
        const float* in = data.numInputs == 1 ? data.inputs[0].channelBuffers32[c] : nullptr;
        // The processor works in place on the host's output buffers, so the input is copied there
        // first. Hosts may pass the same buffer for both, which needs no copy, and memmove allows
        // for a partial overlap.
        if (in == nullptr)
            std::fill (out, out + frames, 0.0f);
        else if (in != out)
            std::memmove (out, in, frames * sizeof (float));
        buffers[c] = out;
    }
    juce::AudioBuffer<float> buffer (buffers, channels, data.numSamples);

    // JUCE's suspendProcessing takes this same lock, so the suspended state cannot change between
    // the test and the end of the block.
    const juce::ScopedLock lock (processor.getCallbackLock());
    processor.setNonRealtime (data.processMode == Vst::kOffline);
    if (processor.isSuspended())
        buffer.clear();
    else
        processor.processBlock (buffer, noMidi);
    // Whatever the processor wrote into the MIDI buffer is dropped, so the next block starts with
    // an empty one.
    noMidi.clear();
    // One bit per channel would mark it silent; zero tells the host to read all of them.
    data.outputs[0].silenceFlags = 0;
}

//==============================================================================
tresult PLUGIN_API Component::connect (Vst::IConnectionPoint* other)
{
    {
        const std::lock_guard<std::recursive_mutex> guard (controllerLock);
        if (other != nullptr && controller == nullptr)
        {
            // This reference is needed only for the comparison and is released below. The
            // controller kept is the table's, and a connection point that the host puts in between
            // is not in the table, so the search gives null and notify gets its turn.
            Vst::IEditController* asController = interfaceOf<Vst::IEditController> (other);
            auto* ours = Controllers::instance().find (0, asController);
            if (asController != nullptr)
                asController->release();
            useController (ours);
        }
    }
    return connectionPoint->connect (other);
}

tresult PLUGIN_API Component::disconnect (Vst::IConnectionPoint* other)
{
    {
        const std::lock_guard<std::recursive_mutex> guard (controllerLock);
        if (controller != nullptr)
            controller->release();
        // Null lets a later connect or notify look for a controller again, as both search only
        // while there is none.
        controller = nullptr;
    }
    return connectionPoint->disconnect (other);
}

tresult PLUGIN_API Component::notify (Vst::IMessage* message)
{
    // A host that puts its own connection points between the two passes on JUCE's controller's
    // message that names it.
    {
        const std::lock_guard<std::recursive_mutex> guard (controllerLock);
        int64 value = 0;
        if (message != nullptr && controller == nullptr && message->getAttributes() != nullptr
            && message->getAttributes()->getInt ("JuceVST3EditController", value) == kResultTrue)
            useController (Controllers::instance().find (static_cast<std::uintptr_t> (value), nullptr));
    }
    return connectionPoint->notify (message);
}

// Callers hold controllerLock and have checked that no controller is set, so no earlier reference
// is overwritten. The one added here is released by disconnect or the destructor.
void Component::useController (Vst::IEditController* controllerToUse)
{
    if (controllerToUse == nullptr)
        return;
    controller = controllerToUse;
    controller->addRef();
}

void Component::tellListeners (const std::function<void()>& tell)
{
    // JUCE's controller takes a change it hears of on the message thread for the user's edit and
    // sends it to the host, which would record the host's own automation back as an edit. It hears
    // through the processor's listeners; it is taken off them while the others are told. It has
    // parameters only once it listens to the processor.
    // Held throughout, so that a disconnect waits and the controller is never put back on the
    // listeners after it has gone.
    const std::lock_guard<std::recursive_mutex> guard (controllerLock);
    // The listener is another base of the controller's object, reached by a cross-cast; the result
    // is null if it has no such base. In that case, or with no controller, the listeners are told
    // with the list unchanged.
    auto* listener = controller != nullptr && controller->getParameterCount() > 0
                         ? dynamic_cast<juce::AudioProcessorListener*> (controller)
                         : nullptr;
    if (listener != nullptr)
        processor.removeListener (listener);
    tell();
    if (listener != nullptr)
        processor.addListener (listener);
}

//==============================================================================
int32 PLUGIN_API Component::getUnitCount() { return unitInfo->getUnitCount(); }

tresult PLUGIN_API Component::getUnitInfo (int32 unitIndex, Vst::UnitInfo& info)
{
    return unitInfo->getUnitInfo (unitIndex, info);
}

int32 PLUGIN_API Component::getProgramListCount() { return unitInfo->getProgramListCount(); }

tresult PLUGIN_API Component::getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info)
{
    return unitInfo->getProgramListInfo (listIndex, info);
}

tresult PLUGIN_API Component::getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name)
{
    return unitInfo->getProgramName (listId, programIndex, name);
}

tresult PLUGIN_API Component::getProgramInfo (Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId,
                                              Vst::String128 attributeValue)
{
    return unitInfo->getProgramInfo (listId, programIndex, attributeId, attributeValue);
}

tresult PLUGIN_API Component::hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex)
{
    return unitInfo->hasProgramPitchNames (listId, programIndex);
}

tresult PLUGIN_API Component::getProgramPitchName (Vst::ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                   Vst::String128 name)
{
    return unitInfo->getProgramPitchName (listId, programIndex, midiPitch, name);
}

Vst::UnitID PLUGIN_API Component::getSelectedUnit() { return unitInfo->getSelectedUnit(); }
tresult PLUGIN_API Component::selectUnit (Vst::UnitID unitId) { return unitInfo->selectUnit (unitId); }

tresult PLUGIN_API Component::getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel,
                                            Vst::UnitID& unitId)
{
    return unitInfo->getUnitByBus (type, dir, busIndex, channel, unitId);
}

tresult PLUGIN_API Component::setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data)
{
    return unitInfo->setUnitProgramData (listOrUnitId, programIndex, data);
}

// JUCE's answer holds for both paths in process, since the context is passed to JUCE's component
// either way and is not read here.
uint32 PLUGIN_API Component::getProcessContextRequirements()
{
    return contextRequirements->getProcessContextRequirements();
}
} // namespace tamo::plugins::hushwell::vst3
