// Asks a window to close the way a window manager does when its close button is pressed: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW (xdotool can only destroy or kill):
//   x11_close_window WINDOW_ID
// Exit code 0 when the message was sent, 1 when there is no display, the id is not a number or the
// window does not take part in the protocol.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: x11_close_window WINDOW_ID\n");
        return 1;
    }
    char* end = nullptr;
    const auto window = (Window) std::strtoul (argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0)
    {
        std::fprintf (stderr, "x11_close_window: '%s' is not a window id\n", argv[1]);
        return 1;
    }
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "x11_close_window: no display\n");
        return 1;
    }
    const Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);

    Atom* offered = nullptr;
    int count = 0;
    bool takesPart = false;
    if (XGetWMProtocols (display, window, &offered, &count) != 0)
    {
        for (int i = 0; i < count; ++i)
            takesPart = takesPart || offered[i] == deleteWindow;
        XFree (offered);
    }
    if (! takesPart)
    {
        std::fprintf (stderr, "x11_close_window: window %s does not take WM_DELETE_WINDOW\n", argv[1]);
        XCloseDisplay (display);
        return 1;
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
    XCloseDisplay (display);
    return 0;
}
