// The LV2 entry points that hosts call. JUCE's LV2 wrapper is compiled with its own entries renamed
// to juce_lv2_descriptor and juce_lv2ui_descriptor (see CMakeLists.txt); these hand out descriptors
// that wrap the wrapper's:
// - instantiate gets the host's options in the form the wrapper reads, and what minimal hosts do not
//   offer (Lv2HostOffer.h);
// - every instance is an lv2::Instance, which adds a control port per parameter and keeps the power
//   switch (Lv2Instance.h); the handle it gives the host is ours, so every entry that takes a handle
//   passes the wrapper's own on;
// - the UI reports parameter changes made in the editor to the host through those ports, and the
//   editor's gestures through ui:touch.
#include "plugins/Hushwell/CreatedProcessorCapture.h"
#include "plugins/Hushwell/lv2/GestureForwarder.h"
#include "plugins/Hushwell/lv2/Lv2HostOffer.h"
#include "plugins/Hushwell/lv2/Lv2Instance.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juce_lv2ui_descriptor (uint32_t index);

namespace tamo::plugins::hushwell::lv2
{
namespace
{
Instance& instanceOf (LV2_Handle handle) { return *static_cast<Instance*> (handle); }

LV2_Handle instantiate (const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    const auto& wrapper = *juce_lv2_descriptor (0);
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    if (map == nullptr)
        map = &fallbackUridMap();
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));

    try
    {
        // The wrapper reads the options while it instantiates and keeps no pointer to them.
        const HostOffer offer (features, *map, options);
        const CreatedProcessorCapture capture;
        auto* handle = wrapper.instantiate (descriptor, sampleRate, bundlePath, offer.get());
        if (handle == nullptr)
            return nullptr;
        if (capture.get() == nullptr)
        {
            wrapper.cleanup (handle);
            return nullptr;
        }
        try
        {
            return new Instance (wrapper, handle, *capture.get(), *map);
        }
        catch (...)
        {
            wrapper.cleanup (handle);
            throw;
        }
    }
    catch (...)
    {
        return nullptr; // out of memory: the host reports the plug-in as failed to load
    }
}

void connectPort (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connect (port, data); }

void activate (LV2_Handle handle)
{
    auto& instance = instanceOf (handle);
    if (instance.wrapperDescriptor().activate != nullptr)
        instance.wrapperDescriptor().activate (instance.wrapperHandle());
}

void run (LV2_Handle handle, uint32_t frames) { instanceOf (handle).run (frames); }

void deactivate (LV2_Handle handle)
{
    auto& instance = instanceOf (handle);
    if (instance.wrapperDescriptor().deactivate != nullptr)
        instance.wrapperDescriptor().deactivate (instance.wrapperHandle());
}

void cleanup (LV2_Handle handle)
{
    auto* instance = static_cast<Instance*> (handle);
    const auto& wrapper = instance->wrapperDescriptor();
    const auto wrapperHandle = instance->wrapperHandle();
    delete instance;
    wrapper.cleanup (wrapperHandle);
}

const LV2_State_Interface& wrapperState()
{
    return *static_cast<const LV2_State_Interface*> (juce_lv2_descriptor (0)->extension_data (LV2_STATE__interface));
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags,
                            const LV2_Feature* const* features)
{
    return wrapperState().save (instanceOf (handle).wrapperHandle(), store, state, flags, features);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                               uint32_t flags, const LV2_Feature* const* features)
{
    return wrapperState().restore (instanceOf (handle).wrapperHandle(), retrieve, state, flags, features);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state{ saveState, restoreState };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    return juce_lv2_descriptor (0)->extension_data (uri); // those that take no instance
}

//==============================================================================
/** The editor's window as the host sees it: JUCE's UI, plus the reports that keep the host's
    parameter ports equal to the parameters. The reports go out on the host's idle calls, which
    JUCE's UI needs on Linux anyway; the editor's gestures go out as they happen, when the host
    offers ui:touch, after the values that led up to a release. */
class UiInstance
{
public:
    UiInstance (LV2UI_Handle wrapperUiToUse, Instance& instanceToUse, LV2UI_Write_Function writeToUse,
                LV2UI_Controller controllerToUse, const LV2UI_Touch* touchToUse)
        : wrapperUi (wrapperUiToUse)
        , instance (instanceToUse)
        , write (writeToUse)
        , controller (controllerToUse)
        , touch (touchToUse)
    {
        if (touch != nullptr && touch->touch != nullptr)
            gestures = std::make_unique<GestureForwarder> (instance.audioProcessor(),
                                                           [this] (std::size_t index, bool grabbed)
                                                           {
                                                               if (! grabbed)
                                                                   reportParameterChanges();
                                                               touch->touch (touch->handle, portOf (index), grabbed);
                                                           });
    }

    LV2UI_Handle wrapperHandle() const noexcept { return wrapperUi; }

    void reportParameterChanges()
    {
        instance.parameterPorts().reportPluginChanges (
            [this] (std::size_t index, float value) { write (controller, portOf (index), sizeof (value), 0, &value); });
    }

private:
    uint32_t portOf (std::size_t index) const { return instance.firstParameterPort() + static_cast<uint32_t> (index); }

    const LV2UI_Handle wrapperUi;
    Instance& instance;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touch;
    std::unique_ptr<GestureForwarder> gestures;
};

UiInstance& uiOf (LV2UI_Handle handle) { return *static_cast<UiInstance*> (handle); }

const LV2UI_Descriptor& wrapperUiDescriptor() { return *juce_lv2ui_descriptor (0); }

template <typename Extension>
const Extension* wrapperUiExtension (const char* uri)
{
    return static_cast<const Extension*> (wrapperUiDescriptor().extension_data (uri));
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundlePath,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    // The UI reaches the processor through instance access, which gives the handle we made.
    auto* instance = const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI));
    if (instance == nullptr || write == nullptr)
        return nullptr;
    try
    {
        const ReplacedFeature forWrapper (features,
                                          { { LV2_INSTANCE_ACCESS_URI, instanceOf (instance).wrapperHandle() } });
        auto* wrapperUi = wrapperUiDescriptor().instantiate (descriptor, pluginUri, bundlePath, write, controller,
                                                             widget, forWrapper.get());
        if (wrapperUi == nullptr)
            return nullptr;
        try
        {
            const auto* touch = static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch));
            auto* ui = new UiInstance (wrapperUi, instanceOf (instance), write, controller, touch);
            ui->reportParameterChanges(); // what a restored state or preset changed before the UI opened
            return ui;
        }
        catch (...)
        {
            wrapperUiDescriptor().cleanup (wrapperUi);
            return nullptr;
        }
    }
    catch (...)
    {
        return nullptr;
    }
}

void cleanupUi (LV2UI_Handle handle)
{
    auto* ui = static_cast<UiInstance*> (handle);
    const auto wrapperUi = ui->wrapperHandle();
    delete ui;
    wrapperUiDescriptor().cleanup (wrapperUi);
}

void uiPortEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (wrapperUiDescriptor().port_event != nullptr)
        wrapperUiDescriptor().port_event (uiOf (handle).wrapperHandle(), port, size, format, buffer);
}

int uiIdle (LV2UI_Handle handle)
{
    auto& ui = uiOf (handle);
    ui.reportParameterChanges();
    const auto* idle = wrapperUiExtension<LV2UI_Idle_Interface> (LV2_UI__idleInterface);
    return idle != nullptr ? idle->idle (ui.wrapperHandle()) : 0;
}

int uiResize (LV2UI_Feature_Handle handle, int width, int height)
{
    const auto* resize = wrapperUiExtension<LV2UI_Resize> (LV2_UI__resize);
    return resize != nullptr ? resize->ui_resize (uiOf (handle).wrapperHandle(), width, height) : 1;
}

uint32_t uiGetOptions (LV2_Handle handle, LV2_Options_Option* options)
{
    const auto* wrapped = wrapperUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface);
    return wrapped != nullptr ? wrapped->get (uiOf (handle).wrapperHandle(), options)
                              : static_cast<uint32_t> (LV2_OPTIONS_ERR_UNKNOWN);
}

uint32_t uiSetOptions (LV2_Handle handle, const LV2_Options_Option* options)
{
    const auto* wrapped = wrapperUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface);
    return wrapped != nullptr ? wrapped->set (uiOf (handle).wrapperHandle(), options)
                              : static_cast<uint32_t> (LV2_OPTIONS_ERR_UNKNOWN);
}

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle{ uiIdle };
    static const LV2UI_Resize resize{ nullptr, uiResize };
    static const LV2_Options_Interface options{ uiGetOptions, uiSetOptions };
    const void* wrapped = wrapperUiDescriptor().extension_data (uri);
    if (wrapped == nullptr)
        return nullptr; // only what the wrapper has; flags such as noUserResize stay null
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;
    return nullptr; // anything else the wrapper might hand out would take its own handle
}
} // namespace
} // namespace tamo::plugins::hushwell::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    namespace ours = tamo::plugins::hushwell::lv2;
    static const LV2_Descriptor descriptor{ juce_lv2_descriptor (0)->URI,
                                            ours::instantiate,
                                            ours::connectPort,
                                            ours::activate,
                                            ours::run,
                                            ours::deactivate,
                                            ours::cleanup,
                                            ours::extensionData };
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    namespace ours = tamo::plugins::hushwell::lv2;
    static const LV2UI_Descriptor descriptor{ juce_lv2ui_descriptor (0)->URI, ours::instantiateUi, ours::cleanupUi,
                                              ours::uiPortEvent, ours::uiExtensionData };
    return index == 0 ? &descriptor : nullptr;
}
