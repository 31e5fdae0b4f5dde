// The VST3 entry point that hosts call. JUCE's VST3 wrapper is compiled with its own renamed to
// juce_GetPluginFactory (see CMakeLists.txt); the factory handed out here is JUCE's, except that
// the audio component it makes comes wrapped in vst3::Component (Vst3Component.h), and the edit
// controllers it makes are noted, so that a component can keep its own from hearing the host's
// changes back.
#include "plugins/Hushwell/CreatedProcessorCapture.h"
#include "plugins/Hushwell/vst3/Vst3Component.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>

// The name and the C linkage must match the renamed function in JUCE's wrapper, or this
// declaration has nothing to link to.
extern "C" Steinberg::IPluginFactory* PLUGIN_API juce_GetPluginFactory();

namespace tamo::plugins::hushwell::vst3
{
namespace
{
using namespace Steinberg;

class Factory final : public IPluginFactory3
{
public:
    explicit Factory (IPluginFactory* juceFactory)
        : wrapped (juceFactory)
    {
        // The second and third factory interfaces are optional. Where JUCE's factory refuses one,
        // its pointer stays null, queryInterface below does not offer it, and the methods
        // belonging to it answer kNotImplemented.
        void* asThree = nullptr;
        if (wrapped->queryInterface (IPluginFactory3::iid, &asThree) == kResultOk)
            three = static_cast<IPluginFactory3*> (asThree);
        void* asTwo = nullptr;
        if (wrapped->queryInterface (IPluginFactory2::iid, &asTwo) == kResultOk)
            two = static_cast<IPluginFactory2*> (asTwo);
    }

    Factory (const Factory&) = delete;
    Factory& operator= (const Factory&) = delete;

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        // Offers a newer interface only if the wrapped factory has it too, so a host never reaches
        // methods that could only answer kNotImplemented. One cast serves all four ids because
        // IPluginFactory3 derives from the others.
        if (FUnknownPrivate::iidEqual (interfaceId, FUnknown::iid)
            || FUnknownPrivate::iidEqual (interfaceId, IPluginFactory::iid)
            || (FUnknownPrivate::iidEqual (interfaceId, IPluginFactory2::iid) && two != nullptr)
            || (FUnknownPrivate::iidEqual (interfaceId, IPluginFactory3::iid) && three != nullptr))
        {
            *object = static_cast<IPluginFactory3*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // One factory for the module's life, as JUCE's.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return wrapped->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return wrapped->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return wrapped->getClassInfo (index, info);
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return two != nullptr ? two->getClassInfo2 (index, info) : kNotImplemented;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return three != nullptr ? three->getClassInfoUnicode (index, info) : kNotImplemented;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return three != nullptr ? three->setHostContext (context) : kNotImplemented;
    }

    // Sorts the request by the class's category: other classes pass straight through, controllers
    // are noted on the way out, and the audio component is wrapped.
    tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        *object = nullptr;
        const auto category = categoryOf (cid);
        if (category == Category::other)
            return wrapped->createInstance (cid, interfaceId, object);

        if (category == Category::controller)
        {
            const auto result = wrapped->createInstance (cid, interfaceId, object);
            if (result == kResultOk && *object != nullptr)
            {
                void* controller = nullptr;
                auto* created = static_cast<FUnknown*> (*object);
                // The pointer in *object is for whichever interface the host asked for, so the
                // controller interface has to be queried.
                if (created->queryInterface (Vst::IEditController::iid, &controller) == kResultOk)
                {
                    Component::noteController (static_cast<Vst::IEditController*> (controller));
                    // Gives back only the reference the query added; the host's own in *object is
                    // untouched.
                    static_cast<Vst::IEditController*> (controller)->release();
                }
            }
            return result;
        }

        // The audio component: JUCE's, built on this thread with its processor, inside ours.
        const CreatedProcessorCapture capture;
        void* juceComponent = nullptr;
        // Asks for FUnknown, not for the host's interfaceId, because Component takes over an
        // FUnknown; the host's interface is answered by the wrapper below. The capture must
        // already exist here, since the processor is built during this call.
        const auto result = wrapped->createInstance (cid, FUnknown::iid, &juceComponent);
        if (result != kResultOk || juceComponent == nullptr)
            return result;
        // Without a processor no Component can be made to take over the reference, so it is
        // released here.
        if (capture.get() == nullptr)
        {
            static_cast<FUnknown*> (juceComponent)->release();
            return kInternalError;
        }
        auto* component = new Component (static_cast<FUnknown*> (juceComponent), *capture.get());
        // The new Component starts with one reference. A successful query adds the host's, and the
        // release drops ours: 1, 2, 1. If the interface is refused, the release takes the count
        // from 1 to 0.
        const auto answer = component->queryInterface (interfaceId, object);
        component->release();
        return answer;
    }

private:
    enum class Category
    {
        component,
        controller,
        other
    };

    Category categoryOf (FIDString cid)
    {
        for (int32 i = 0; i < wrapped->countClasses(); ++i)
        {
            PClassInfo info{};
            // Class ids are 16 raw bytes that may contain zeros, hence memcmp and not a string
            // comparison.
            if (wrapped->getClassInfo (i, &info) != kResultOk || std::memcmp (info.cid, cid, sizeof (TUID)) != 0)
                continue;
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                return Category::component;
            if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                return Category::controller;
        }
        // An id the factory does not list also ends up here, and JUCE's factory then gives the
        // answer.
        return Category::other;
    }

    IPluginFactory* const wrapped;
    IPluginFactory2* two = nullptr;
    IPluginFactory3* three = nullptr;
};
} // namespace
} // namespace tamo::plugins::hushwell::vst3

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // Built on the first call and returned again on each later one, which is why the factory's
    // reference counts can stay fixed at 1.
    static tamo::plugins::hushwell::vst3::Factory factory (juce_GetPluginFactory());
    return &factory;
}
