// The editor mode of hushwell-clap-host: the plug-in's editor embedded in a window of the host's
// own (X11 on Linux, Win32 on Windows), the host's timers run, its flush requests answered (or, when
// processing, silence processed all along, the editor's events coming with it) and its resize
// requests followed, until the file STOP appears. STATUS holds what a test reads:
//   editor=WxH (the plug-in's size), window=WxH (the host's window), begin=N values=N end=N
//   (the editor's gestures and values the host received), last=ID VALUE.
#include "tests/clap/ClapTestHost.h"
#include "tests/windows/programs/Checks.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#ifndef _WIN32
#    include <X11/Xlib.h>
#endif

namespace tamo::test::clap
{
namespace
{
// Opens the file for reading, so a file that is missing and one that cannot be read both count as
// absent.
bool exists (const char* path) { return std::ifstream (path).good(); }

// Two classes with the same methods, one picked at compile time, so runEditor needs no platform
// code of its own for the window. Sizes mean the inner area that the editor fills, without title
// bar or borders. isOpen must be true before resize, size or handleEvents is called, since they
// use the handle unchecked.
class NativeWindow
{
public:
#ifdef _WIN32
    NativeWindow()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA (nullptr);
        windowClass.lpszClassName = "HushwellClapHost";
        RegisterClassA (&windowClass);
        RECT frame{ 0, 0, 560, 480 };
        // Grows the wanted inner area to the outer frame that CreateWindowA expects. Left and top
        // become negative, so the outer width is right minus left, not right alone.
        AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
        // WS_CLIPCHILDREN keeps the host's window from painting over the editor embedded in it.
        window = CreateWindowA ("HushwellClapHost", "hushwell-clap-host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
        if (window != nullptr)
            ShowWindow (window, SW_SHOW);
    }
    ~NativeWindow()
    {
        if (window != nullptr)
            DestroyWindow (window);
    }
    bool isOpen() const { return window != nullptr; }
    clap_window_t clapWindow() const
    {
        clap_window_t w{};
        // The api string tells the plug-in which member of the union holds the handle; runEditor
        // passes the same string to is_api_supported and create.
        w.api = CLAP_WINDOW_API_WIN32;
        w.win32 = window;
        return w;
    }
    void resize (uint32_t width, uint32_t height)
    {
        RECT frame{ 0, 0, static_cast<LONG> (width), static_cast<LONG> (height) };
        AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
        // The two flags make the call ignore the position 0, 0 and the null window order, so only
        // the size changes.
        SetWindowPos (window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      SWP_NOMOVE | SWP_NOZORDER);
    }
    std::string size() const
    {
        RECT client{};
        // A client rectangle starts at 0, 0, so right and bottom are the width and height.
        GetClientRect (window, &client);
        return std::to_string (client.right) + "x" + std::to_string (client.bottom);
    }
    void handleEvents()
    {
        MSG message;
        // With a null window this takes the messages of every window of the calling thread, the
        // editor's included. It returns at once when none is left, so the host's timers still get
        // their turn.
        while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageA (&message);
        }
    }

private:
    HWND window = nullptr;
#else
    NativeWindow()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        // X11 takes the inner size here, so no frame has to be added as on Windows.
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 560, 480, 0, 0, 0);
        XStoreName (display, window, "hushwell-clap-host");
        XMapWindow (display, window);
        // Xlib buffers requests; until they are sent, another connection to the server could not
        // find this window as a parent.
        XFlush (display);
    }
    ~NativeWindow()
    {
        if (display != nullptr)
        {
            // The window belongs to the connection and must go before it is closed.
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }
    bool isOpen() const { return display != nullptr; }
    clap_window_t clapWindow() const
    {
        clap_window_t w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = window;
        return w;
    }
    void resize (uint32_t width, uint32_t height)
    {
        XResizeWindow (display, window, width, height);
        XFlush (display);
    }
    std::string size() const
    {
        Window root;
        int x, y;
        unsigned width = 0, height = 0, border, depth;
        // Asks the server for the size, not the last one requested; the root, position, border and
        // depth are only there because the call demands them.
        XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth);
        return std::to_string (width) + "x" + std::to_string (height);
    }
    void handleEvents()
    {
        // XNextEvent blocks on an empty queue, hence the count first. The events are only drained,
        // as nothing here acts on them.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }
    }

private:
    Display* display = nullptr;
    Window window = 0;
#endif
};
} // namespace

// Steps that the rest depends on return early when they fail; the other expectations are noted and
// the run goes on. The loop needs the file at stopPath to end.
int runEditor (const Module& module, const char* statusPath, const char* stopPath, bool processing)
{
    Checks checks;
    // Declared before the host so that it is destroyed after it, also on the early returns: the
    // parent window outlives the plug-in.
    NativeWindow window;
    if (! checks.expect (window.isOpen(), "the host's window opens"))
        return checks.finish();
    Host host;
    if (! checks.expect (host.create (module), "a plug-in"))
        return checks.finish();
#ifndef _WIN32
    checks.expect (host.timerCount() > 0, "it asks for a timer, which runs JUCE's event loop");
#endif
    const auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    const auto* params = host.params();
    const auto parent = window.clapWindow();
    // The null checks come first because the calls after them go through gui. The last argument of
    // is_api_supported and create says whether the window floats: embedded must be supported,
    // floating must not.
    if (! checks.expect (gui != nullptr && params != nullptr, "it has an editor")
        || ! checks.expect (gui->is_api_supported (host.plugin, parent.api, false)
                                && ! gui->is_api_supported (host.plugin, parent.api, true),
                            std::string ("embedded in ") + parent.api + " windows only")
        || ! checks.expect (gui->create (host.plugin, parent.api, false), "the editor is created"))
        return checks.finish();
    uint32_t width = 0, height = 0;
    const bool sized = gui->get_size (host.plugin, &width, &height);
    checks.expect (sized && width == 560 && height == 480,
                   "at 560 x 480: " + std::to_string (width) + " x " + std::to_string (height));
    clap_gui_resize_hints_t hints{};
    // Compares the ratio by cross-multiplying, so any multiple of 7 : 6 passes: 560 * 6 and 480 *
    // 7 are both 3360.
    checks.expect (gui->can_resize (host.plugin) && gui->get_resize_hints (host.plugin, &hints)
                       && hints.preserve_aspect_ratio && hints.aspect_ratio_width * 6 == hints.aspect_ratio_height * 7,
                   "resizable at the aspect 7 : 6");
    // The host's proposals, to the nearest size the editor takes.
    struct Proposal
    {
        uint32_t width, height, expectedWidth, expectedHeight;
    };
    // A square 700 keeps its width and gets the height 700 * 6 / 7 = 600. 100 is raised to the
    // smallest size, 420 x 360, and 3000 lowered to the largest, 1120 x 960. 840 x 720 has the
    // right shape already and must come back unchanged.
    for (const auto& p : { Proposal{ 700, 700, 700, 600 }, Proposal{ 100, 100, 420, 360 },
                           Proposal{ 3000, 3000, 1120, 960 }, Proposal{ 840, 720, 840, 720 } })
    {
        uint32_t w = p.width, h = p.height;
        const bool adjusted = gui->adjust_size (host.plugin, &w, &h);
        checks.expect (adjusted && w == p.expectedWidth && h == p.expectedHeight,
                       std::to_string (p.width) + " x " + std::to_string (p.height) + " is adjusted to "
                           + std::to_string (w) + " x " + std::to_string (h));
    }
    window.resize (width, height); // the editor's size, whatever it is
    checks.expect (gui->set_parent (host.plugin, &parent), "it takes the host's window as its parent");
    checks.expect (gui->show (host.plugin), "it shows");

    if (processing)
        checks.expect (host.activate (48000.0, 256), "it processes while the editor is open");
    int begins = 0, values = 0, ends = 0;
    std::string last, written;
    // Two channels of 256 frames, the block size given to activate.
    std::vector<float> silence (2 * 256);
    while (! exists (stopPath))
    {
        window.handleEvents();
        host.runTimers();
        if (host.flushRequested || processing)
        {
            // Cleared before the flush, so that a request made during it is kept for the next
            // round.
            host.flushRequested = false;
            EventList none;
            // Events left from an earlier round would be counted again.
            host.output.events.clear();
            if (processing)
                host.processInterleaved (silence.data(), 256, none);
            else
                params->flush (host.plugin, none.get(), host.output.get());
            for (const auto& event : host.output.events)
            {
                begins += event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
                ends += event.type == CLAP_EVENT_PARAM_GESTURE_END;
                if (event.type == CLAP_EVENT_PARAM_VALUE)
                {
                    ++values;
                    last = std::to_string (event.id) + " " + std::to_string (event.value);
                }
            }
        }
        // A width of 0 stands for no request, so both are set back to 0 once the window has
        // followed.
        if (host.requestedWidth != 0)
        {
            window.resize (host.requestedWidth, host.requestedHeight);
            host.requestedWidth = host.requestedHeight = 0;
        }
        gui->get_size (host.plugin, &width, &height);
        const std::string status = "editor=" + std::to_string (width) + "x" + std::to_string (height)
                                   + "\nwindow=" + window.size() + "\nbegin=" + std::to_string (begins)
                                   + "\nvalues=" + std::to_string (values) + "\nend=" + std::to_string (ends)
                                   + "\nlast=" + last + "\n";
        if (status != written)
        {
            // The text is written under another name and the file closed at the end of this
            // statement, so a reader never meets half a status. The old file is removed first
            // because rename does not replace an existing one on Windows.
            std::ofstream (std::string (statusPath) + ".new") << status;
            std::remove (statusPath);
            std::rename ((std::string (statusPath) + ".new").c_str(), statusPath);
            written = status;
        }
        // A block of 256 frames at 48 kHz lasts about 5.3 ms, so with processing on the pause
        // keeps the blocks near real time.
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // The editor goes before the plug-in that made it, and the host's window last, when the
    // function returns.
    checks.expect (gui->hide (host.plugin), "it hides");
    gui->destroy (host.plugin);
    host.destroy();
    return checks.finish();
}
} // namespace tamo::test::clap
