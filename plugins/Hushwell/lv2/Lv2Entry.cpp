// The LV2 entry points that hosts call. JUCE's LV2 wrapper is compiled with its own entries renamed
// to juce_lv2_descriptor and juce_lv2ui_descriptor (see CMakeLists.txt); these hand out descriptors
// that wrap the wrapper's:
// - instantiate gets the host's options in the form the wrapper reads, and what minimal hosts do not
//   offer (Lv2HostOffer.h);
// - every instance is an lv2::Instance, which adds a control port per parameter and keeps the power
//   switch (Lv2Instance.h); the handle it gives the host is ours, so every entry that takes a handle
//   passes the wrapper's own on;
// - the UI reports parameter changes made in the editor to the host through those ports, and the
//   editor's gestures through ui:touch, and keeps its window's base size equal to its size.
#include "core/Platform.h"
#include "core/ProcessorBase.h"
#include "plugins/Hushwell/CreatedProcessorCapture.h"
#include "plugins/Hushwell/lv2/GestureForwarder.h"
#include "plugins/Hushwell/lv2/Lv2HostOffer.h"
#include "plugins/Hushwell/lv2/Lv2Instance.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <memory>
#include <optional>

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
        auto* processor = dynamic_cast<core::ProcessorBase*> (capture.get());
        if (processor == nullptr)
        {
            wrapper.cleanup (handle);
            return nullptr;
        }
        try
        {
            return new Instance (wrapper, handle, *processor, *map);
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

void activate (LV2_Handle handle) { instanceOf (handle).activate(); }

void run (LV2_Handle handle, uint32_t frames) { instanceOf (handle).run (frames); }

void deactivate (LV2_Handle handle) { instanceOf (handle).deactivate(); }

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
    // The values the host's ports set since the message thread last looked are in the parameters
    // but not yet in the tree the state is written from.
    instanceOf (handle).parameterPorts().changes().deliver();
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
    offers ui:touch, after the values that led up to a release.

    When the window takes a size the editor asked the host for (the wrapper asks, then moves its
    window, which clears the window's size hints), the window's base size is set to it: suil sizes
    an embedded window that the user cannot resize to its base size, and without one to the size
    it opened at, so a window made smaller did not shrink in Ardour or jalv. Sizes the host gives
    on its way there (its old allocation, before its own window has changed) are not announced. */
class UiInstance : private juce::ComponentListener
{
public:
    /** Passes the editor's size requests on to the host's ui:resize, remembering the last one. */
    struct SizeRequests
    {
        explicit SizeRequests (const LV2UI_Resize* hostResizeToUse)
            : hostResize (hostResizeToUse)
        {
        }

        SizeRequests (const SizeRequests&) = delete; // the wrapper holds forWrapper, which points here
        SizeRequests& operator= (const SizeRequests&) = delete;

        static int request (LV2UI_Feature_Handle handle, int width, int height)
        {
            auto& requests = *static_cast<SizeRequests*> (handle);
            requests.requested = { width, height };
            return requests.hostResize->ui_resize (requests.hostResize->handle, width, height);
        }

        const LV2UI_Resize* const hostResize;
        LV2UI_Resize forWrapper{ this, request };
        juce::Point<int> requested;
    };

    UiInstance (LV2UI_Handle wrapperUiToUse, Instance& instanceToUse, LV2UI_Write_Function writeToUse,
                LV2UI_Controller controllerToUse, const LV2UI_Touch* touchToUse, LV2UI_Widget nativeWindow,
                std::unique_ptr<SizeRequests> sizeRequestsToUse)
        : wrapperUi (wrapperUiToUse)
        , instance (instanceToUse)
        , write (writeToUse)
        , controller (controllerToUse)
        , touch (touchToUse)
        , sizeRequests (std::move (sizeRequestsToUse))
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i); peer->getNativeHandle() == nativeWindow)
                window = &peer->getComponent();
        if (window != nullptr)
        {
            window->addComponentListener (this);
            announceSize();
        }

        if (touch != nullptr && touch->touch != nullptr)
            gestures = std::make_unique<GestureForwarder> (instance.audioProcessor(),
                                                           [this] (std::size_t index, bool grabbed)
                                                           {
                                                               if (! grabbed)
                                                                   reportParameterChanges();
                                                               touch->touch (touch->handle, portOf (index), grabbed);
                                                           });
    }

    ~UiInstance() override
    {
        if (window != nullptr)
            window->removeComponentListener (this);
    }

    LV2UI_Handle wrapperHandle() const noexcept { return wrapperUi; }

    /** For the wrapper, which may still ask for a size while it closes. */
    std::unique_ptr<SizeRequests> takeSizeRequests() noexcept { return std::move (sizeRequests); }

    void reportParameterChanges()
    {
        instance.parameterPorts().reportPluginChanges (
            [this] (std::size_t index, float value) { write (controller, portOf (index), sizeof (value), 0, &value); });
    }

private:
    uint32_t portOf (std::size_t index) const { return instance.firstParameterPort() + static_cast<uint32_t> (index); }

    void componentMovedOrResized (juce::Component& component, bool, bool wasResized) override
    {
        if (wasResized && sizeRequests != nullptr
            && sizeRequests->requested == juce::Point<int> (component.getWidth(), component.getHeight()))
            announceSize();
    }

    void announceSize()
    {
        auto* component = window.getComponent();
        auto* peer = component != nullptr ? component->getPeer() : nullptr;
        if (peer == nullptr)
            return;
        const auto scale = peer->getPlatformScaleFactor();
        const auto size = component->getLocalBounds().toDouble() * scale;
        core::platform::announceEmbeddedWindowSize (peer->getNativeHandle(), juce::roundToInt (size.getWidth()),
                                                    juce::roundToInt (size.getHeight()));
    }

    const LV2UI_Handle wrapperUi;
    Instance& instance;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touch;
    std::unique_ptr<GestureForwarder> gestures;
    std::unique_ptr<SizeRequests> sizeRequests; // null when the host offers no ui:resize
    juce::Component::SafePointer<juce::Component> window;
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
        std::unique_ptr<UiInstance::SizeRequests> sizeRequests;
        if (const auto* hostResize = static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize));
            hostResize != nullptr && hostResize->ui_resize != nullptr)
            sizeRequests = std::make_unique<UiInstance::SizeRequests> (hostResize);
        void* const wrapperInstance = instanceOf (instance).wrapperHandle();
        std::optional<ReplacedFeature> forWrapper;
        if (sizeRequests != nullptr)
            forWrapper.emplace (features, std::initializer_list<ReplacedFeature::Entry>{
                                              { LV2_INSTANCE_ACCESS_URI, wrapperInstance },
                                              { LV2_UI__resize, &sizeRequests->forWrapper } });
        else
            forWrapper.emplace (features, std::initializer_list<ReplacedFeature::Entry>{
                                              { LV2_INSTANCE_ACCESS_URI, wrapperInstance } });
        auto* wrapperUi = wrapperUiDescriptor().instantiate (descriptor, pluginUri, bundlePath, write, controller,
                                                             widget, forWrapper->get());
        if (wrapperUi == nullptr)
            return nullptr;
        try
        {
            const auto* touch = static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch));
            auto* ui = new UiInstance (wrapperUi, instanceOf (instance), write, controller, touch, *widget,
                                       std::move (sizeRequests));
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
    const auto sizeRequests = ui->takeSizeRequests();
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
