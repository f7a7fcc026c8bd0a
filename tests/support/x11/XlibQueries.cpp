/*
 * Wraps the Xlib queries that the X11 test helpers share: a window's children, the innermost
 * window under a point, a window's screen area, its WM_NORMAL_HINTS, and a synthetic button event.
 * Each function works on the display and window its caller passes and keeps no state.
 */
#include "tests/support/x11/XlibQueries.h"

#include <X11/Xutil.h>

namespace vk::test::xlib
{
std::vector<Window> childrenOf (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;
    std::vector<Window> result;

    // XQueryTree lists children bottom first; the Xlib array is copied out and freed, so callers
    // get plain values.
    if (XQueryTree (display, window, &root, &parent, &children, &numChildren) != 0)
        result.assign (children, children + numChildren);

    if (children != nullptr)
        XFree (children);

    return result;
}

Window innermostWindowAt (Display* display, Window window, int& x, int& y)
{
    auto current = window;

    for (;;)
    {
        // The mapped child of current that holds the point, if any; then the point in it.
        Window child = 0, unused = 0;
        int sameX = 0, sameY = 0, childX = 0, childY = 0;

        // Translating current to itself leaves the point unchanged but reports the mapped child
        // that holds it; when there is none, the descent ends.
        if (XTranslateCoordinates (display, current, current, x, y, &sameX, &sameY, &child) == 0 || child == 0)
            return current;

        // The point is then restated in the child: with no border, (50, 40) in a window whose
        // child sits at (10, 10) becomes (40, 30).
        if (XTranslateCoordinates (display, current, child, x, y, &childX, &childY, &unused) == 0)
            return current;

        current = child;
        x = childX;
        y = childY;
    }
}

juce::Rectangle<int> screenBoundsOf (Display* display, Window window)
{
    XWindowAttributes attributes {};

    if (display == nullptr || window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // The window's origin, translated into root coordinates, gives its screen position; the size
    // comes from its attributes.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

bool sendButtonEvent (Display* display, Window target, juce::Point<int> local, int button, bool press, unsigned int state)
{
    const auto root = DefaultRootWindow (display);
    int rootX = 0, rootY = 0;
    Window unused = 0;
    // The point's root position fills x_root and y_root, as in an event the server makes.
    XTranslateCoordinates (display, target, root, local.x, local.y, &rootX, &rootY, &unused);

    XEvent event {};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = target;
    event.xbutton.root = root;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = local.x;
    event.xbutton.y = local.y;
    event.xbutton.x_root = rootX;
    event.xbutton.y_root = rootY;
    event.xbutton.state = state;
    event.xbutton.button = (unsigned int) button;
    event.xbutton.same_screen = True;

    // Because propagate is True, a window that does not select the mask can pass the event to its
    // ancestors. XSync waits for the server, but the result only tells whether Xlib sent the
    // request.
    const auto sent = XSendEvent (display, target, True, press ? ButtonPressMask : ButtonReleaseMask, &event) != 0;
    XSync (display, False);
    return sent;
}

x11::SizeHints sizeHintsOf (Display* display, Window window)
{
    x11::SizeHints result;
    XSizeHints hints {};
    long supplied = 0;

    // Only fields whose flag is set are copied, and the others keep the SizeHints defaults;
    // PAspect fills both aspect limits.
    if (display != nullptr && XGetWMNormalHints (display, window, &hints, &supplied) != 0)
    {
        if ((hints.flags & PMinSize) != 0)
            result.minimum = { hints.min_width, hints.min_height };
        if ((hints.flags & PMaxSize) != 0)
            result.maximum = { hints.max_width, hints.max_height };
        if ((hints.flags & PBaseSize) != 0)
            result.base = { hints.base_width, hints.base_height };
        if ((hints.flags & PAspect) != 0)
        {
            result.minimumAspect = { hints.min_aspect.x, hints.min_aspect.y };
            result.maximumAspect = { hints.max_aspect.x, hints.max_aspect.y };
        }
    }

    return result;
}
} // namespace vk::test::xlib
