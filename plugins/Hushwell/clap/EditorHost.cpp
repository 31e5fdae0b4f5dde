/*
 * Puts the JUCE editor inside a window the host owns, behind CLAP's table of C gui functions. The
 * host's create call builds an EditorHost into the Instance, later calls reach the editor through
 * it, and destroy resets it. Sizes travel both ways: a host size is fitted to the editor's scale
 * range and applied, while a size the editor takes itself is offered to the host and undone if
 * refused. The agreed size and the settingHostSize flag, shared by both directions, keep one from
 * echoing into the other.
 */
#include "plugins/Hushwell/clap/EditorHost.h"
#include "plugins/Hushwell/Processor.h"
#include "plugins/Hushwell/clap/ClapInstance.h"

#include <cmath>
#include <cstring>

namespace tamo::plugins::hushwell::clap
{
namespace
{
// The scale limits give sizes from 420 x 360 (0.75) to 1120 x 960 (2.0).
constexpr double baseWidth = 560.0, baseHeight = 480.0, minScale = 0.75, maxScale = 2.0;

#if JUCE_WINDOWS
constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* windowApi = CLAP_WINDOW_API_X11;
#endif

// Compares the text, since the host's string may sit at another address than ours. Floating
// windows are refused for every api, so a null or foreign api and a floating request all fail
// alike.
bool embeddedApi (const char* api, bool floating)
{
    return api != nullptr && ! floating && std::strcmp (api, windowApi) == 0;
}
} // namespace

/** The gui extension's calls; each runs on the host's main thread or refuses. */
struct GuiCalls
{
    // Null means either the wrong thread or no editor created yet; callers turn both into a false
    // return. The thread is checked first, so the editor pointer is not read off the main thread.
    static EditorHost* editorOf (const clap_plugin_t* plugin)
    {
        auto& instance = Instance::of (plugin);
        return instance.onMainThread() ? instance.editor.get() : nullptr;
    }

    static bool isApiSupported (const clap_plugin_t*, const char* api, bool floating)
    {
        return embeddedApi (api, floating);
    }

    static bool preferredApi (const clap_plugin_t*, const char** api, bool* floating)
    {
        if (api == nullptr || floating == nullptr)
            return false;
        *api = windowApi;
        *floating = false;
        return true;
    }

    static bool create (const clap_plugin_t* plugin, const char* api, bool floating)
    {
        auto& instance = Instance::of (plugin);
        // A second create without a destroy between is refused, so an editor already open is never
        // replaced under the host.
        if (! embeddedApi (api, floating) || ! instance.onMainThread() || instance.editor != nullptr
            || ! EditorHost::supported (instance))
            return false;
        // The caller is a C interface, which an exception must not cross: a throw while the editor
        // is built becomes a plain false, with nothing left in the instance.
        try
        {
            instance.editor = std::make_unique<EditorHost> (instance);
            return instance.editor->editor != nullptr;
        }
        catch (...)
        {
            instance.editor.reset();
            return false;
        }
    }

    static void destroy (const clap_plugin_t* plugin)
    {
        auto& instance = Instance::of (plugin);
        if (instance.onMainThread())
            instance.editor.reset();
    }

    // The editor follows the system's scale through JUCE on both systems.
    static bool setScale (const clap_plugin_t*, double) { return false; }

    static bool size (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height)
    {
        auto* host = editorOf (plugin);
        if (host == nullptr || width == nullptr || height == nullptr)
            return false;
        *width = static_cast<uint32_t> (host->editor->getWidth());
        *height = static_cast<uint32_t> (host->editor->getHeight());
        return true;
    }

    static bool canResize (const clap_plugin_t*) { return true; }

    static bool resizeHints (const clap_plugin_t*, clap_gui_resize_hints_t* hints)
    {
        if (hints == nullptr)
            return false;
        hints->can_resize_horizontally = true;
        hints->can_resize_vertically = true;
        // The ratio 7 : 6 is 560 : 480 reduced; it has to change along with the base size that
        // adjust uses.
        hints->preserve_aspect_ratio = true;
        hints->aspect_ratio_width = 7;
        hints->aspect_ratio_height = 6;
        return true;
    }

    static bool adjustSize (const clap_plugin_t*, uint32_t* width, uint32_t* height)
    {
        if (width == nullptr || height == nullptr)
            return false;
        EditorHost::adjust (*width, *height);
        return true;
    }

    static bool setSize (const clap_plugin_t* plugin, uint32_t width, uint32_t height)
    {
        auto* host = editorOf (plugin);
        if (host == nullptr)
            return false;
        // The parameters are overwritten with the fitted size, so the result below is measured
        // against that and not against what the host passed: 1000 x 600 becomes 700 x 600, and
        // true means the editor took 700 x 600.
        EditorHost::adjust (width, height);
        // setSize calls componentMovedOrResized before it returns; the flag makes that call return
        // early, so the host is not asked for the size it is just setting. The setter restores the
        // flag on leaving the scope.
        const juce::ScopedValueSetter<bool> fromHost (host->settingHostSize, true);
        host->editor->setSize (static_cast<int> (width), static_cast<int> (height));
        // Read back from the editor, whose own limits may have changed the size, so that the
        // agreed size is the one really shown.
        host->agreedWidth = host->editor->getWidth();
        host->agreedHeight = host->editor->getHeight();
        return host->agreedWidth == static_cast<int> (width) && host->agreedHeight == static_cast<int> (height);
    }

    static bool setParent (const clap_plugin_t* plugin, const clap_window_t* window)
    {
        auto* host = editorOf (plugin);
        if (host == nullptr || window == nullptr || window->api == nullptr || std::strcmp (window->api, windowApi) != 0)
            return false;
#if JUCE_WINDOWS
        auto* native = window->win32;
#else
        // JUCE takes an X11 window id as a pointer-sized handle.
        auto* native = reinterpret_cast<void*> ( // NOLINT(performance-no-int-to-ptr)
            static_cast<juce::pointer_sized_uint> (window->x11));
#endif
        // With a null parent, addToDesktop would open a separate top-level window instead of a
        // child of the host's.
        if (native == nullptr)
            return false;
        // Set before addToDesktop, which chooses between an opaque and a semi-transparent native
        // window from this flag.
        host->editor->setOpaque (true);
        host->editor->addToDesktop (0, native);
        return host->editor->isOnDesktop();
    }

    static bool setTransient (const clap_plugin_t*, const clap_window_t*) { return false; }
    static void suggestTitle (const clap_plugin_t*, const char*) {}

    static bool show (const clap_plugin_t* plugin)
    {
        auto* host = editorOf (plugin);
        if (host == nullptr)
            return false;
        host->editor->setVisible (true);
        return true;
    }

    static bool hide (const clap_plugin_t* plugin)
    {
        auto* host = editorOf (plugin);
        if (host == nullptr)
            return false;
        host->editor->setVisible (false);
        return true;
    }
};

// The entries are matched to clap_plugin_gui_t by position, so they must keep its field order.
// Calls of the same signature, such as show and hide, could be swapped without a compile error.
const clap_plugin_gui_t EditorHost::extension{ GuiCalls::isApiSupported, GuiCalls::preferredApi, GuiCalls::create,
                                               GuiCalls::destroy,        GuiCalls::setScale,     GuiCalls::size,
                                               GuiCalls::canResize,      GuiCalls::resizeHints,  GuiCalls::adjustSize,
                                               GuiCalls::setSize,        GuiCalls::setParent,    GuiCalls::setTransient,
                                               GuiCalls::suggestTitle,   GuiCalls::show,         GuiCalls::hide };

bool EditorHost::supported (const Instance& instance) noexcept { return instance.eventLoopRuns(); }

void EditorHost::adjust (uint32_t& width, uint32_t& height) noexcept
{
    // The smaller ratio wins, so the result fits inside the requested area unless the lower limit
    // lifts it. For 1000 x 600 the ratios are about 1.79 and 1.25, giving 700 x 600; 0 x 0 is
    // raised to 0.75, giving 420 x 360.
    const double scale = juce::jlimit (minScale, maxScale, std::min (width / baseWidth, height / baseHeight));
    // Rounded rather than cut off, as the product can land just below a whole number and lose a
    // pixel.
    width = static_cast<uint32_t> (std::lround (baseWidth * scale));
    height = static_cast<uint32_t> (std::lround (baseHeight * scale));
}

EditorHost::EditorHost (Instance& instanceToUse)
    : instance (instanceToUse)
    , hostGui (instance.clapHost()->get_extension != nullptr ? static_cast<const clap_host_gui_t*> (
                   instance.clapHost()->get_extension (instance.clapHost(), CLAP_EXT_GUI))
                                                             : nullptr)
{
    // The unique_ptr takes ownership of the editor the processor hands out. It may be null, which
    // create reports as a failure.
    editor.reset (instance.audioProcessor().createEditorIfNeeded());
    if (editor == nullptr)
        return;
    // The editor's opening size counts as agreed, and listening starts only afterwards, so sizing
    // during construction sends no request to the host.
    agreedWidth = editor->getWidth();
    agreedHeight = editor->getHeight();
    editor->addComponentListener (this);
}

EditorHost::~EditorHost()
{
    if (editor != nullptr)
    {
        // Listening stops first, so nothing during teardown can call back into this half-destroyed
        // object; the native window then goes before the editor itself.
        editor->removeComponentListener (this);
        editor->removeFromDesktop();
        editor.reset();
    }
}

void EditorHost::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Plain moves are of no interest, and sizes set under the flag come from the host or from the
    // reset below.
    if (! wasResized || settingHostSize)
        return;
    const int width = component.getWidth(), height = component.getHeight();
    if (width == agreedWidth && height == agreedHeight)
        return;
    // A host without the gui extension or without request_resize counts as refusing, so the editor
    // then stays at the agreed size.
    const bool accepted =
        hostGui != nullptr && hostGui->request_resize != nullptr
        && hostGui->request_resize (instance.clapHost(), static_cast<uint32_t> (width), static_cast<uint32_t> (height));
    if (accepted)
    {
        agreedWidth = width;
        agreedHeight = height;
        return;
    }
    // The host keeps its window's size: so does the editor.
    const juce::ScopedValueSetter<bool> fromHost (settingHostSize, true);
    // If the agreed size is 560 x 480 and the host refuses 700 x 600, the editor returns to 560 x
    // 480. This re-enters the callback, where the flag stops a second request.
    component.setSize (agreedWidth, agreedHeight);
}
} // namespace tamo::plugins::hushwell::clap
