/*
 * Queries and drives other processes' windows over an X connection of its own, opened in the
 * constructor and closed in the destructor. Top-level windows are found by walking down from the
 * root and matching _NET_WM_PID, a window manager by its _NET_SUPPORTING_WM_CHECK window, and
 * focus by walking up from the focus window. Most methods give false, 0 or an empty result when
 * the connection failed. watchSizes must come before takeSizeChanges: it sets watched and
 * lastWatchedSize, which takeSizeChanges reads and updates.
 */
#include "tests/support/x11/ForeignWindows.h"

#include "tests/support/x11/XlibQueries.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <vector>

namespace vk::test
{
namespace
{
using xlib::asDisplay;
using xlib::childrenOf;

// IsViewable holds only when the window and all of its ancestors are mapped.
bool isMapped (Display* display, Window window, XWindowAttributes& attributes)
{
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

/** The first 32-bit item of a window property of this type, when there is one. */
bool readCardinal (Display* display, Window window, const char* name, Atom type, unsigned long& value)
{
    // With only_if_exists set, an atom nobody has created yet comes back as 0: no window can then
    // hold the property.
    const auto property = XInternAtom (display, name, True);
    if (property == 0)
        return false;

    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long numItems = 0, bytesLeft = 0;
    unsigned char* data = nullptr;

    // Asks for one 32-bit item of exactly this type; Xlib hands 32-bit data back as longs, hence
    // the unsigned long read.
    const auto ok = XGetWindowProperty (display, window, property, 0, 1, False, type, &actualType, &actualFormat,
                                        &numItems, &bytesLeft, &data)
                        == Success
                    && actualType == type && actualFormat == 32 && numItems == 1 && data != nullptr;

    if (ok)
        value = *reinterpret_cast<unsigned long*> (data);

    // Freed whenever Xlib allocated data, even when its type or size did not match.
    if (data != nullptr)
        XFree (data);

    return ok;
}

/** The process's mapped top-level windows at or below window, in stacking order, into found;
    stops at the first when firstOnly is set. */
void findProcessWindows (Display* display, Window window, unsigned long pid, int depth, bool firstOnly, std::vector<Window>& found)
{
    XWindowAttributes attributes {};
    unsigned long windowPid = 0;

    // A match ends the descent, so windows of the same process below it are not added on their
    // own.
    if (isMapped (display, window, attributes) && readCardinal (display, window, "_NET_WM_PID", XA_CARDINAL, windowPid)
        && windowPid == pid)
    {
        found.push_back (window);
        return;
    }

    // Client windows lie below the root, or one level further inside a window manager's frame.
    if (depth < 2)
        for (auto child : childrenOf (display, window))
        {
            // Depth 0 is the root, 1 a top-level window or a frame, 2 a client inside a frame;
            // nothing deeper is searched.
            findProcessWindows (display, child, pid, depth + 1, firstOnly, found);
            // With firstOnly, the walk ends at the first match.
            if (firstOnly && ! found.empty())
                return;
        }
}

// Depth-first over mapped children only: an unmapped window hides its whole subtree, a mapped
// window without children is a leaf, and on equal areas the first leaf found stays.
void findLargestLeafBelow (Display* display, Window window, Window& best, long& bestArea)
{
    for (auto child : childrenOf (display, window))
    {
        XWindowAttributes attributes {};

        if (! isMapped (display, child, attributes))
            continue;

        if (childrenOf (display, child).empty())
        {
            // In long, so large sizes do not overflow: 1920 by 1080 gives 2073600.
            const auto area = (long) attributes.width * (long) attributes.height;

            if (area > bestArea)
            {
                best = child;
                bestArea = area;
            }
        }
        else
        {
            findLargestLeafBelow (display, child, best, bestArea);
        }
    }
}
} // namespace

// XOpenDisplay with no name connects to the display DISPLAY names; display is null when that
// fails.
ForeignWindows::ForeignWindows()
    : display (XOpenDisplay (nullptr))
{
}

ForeignWindows::~ForeignWindows()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

bool ForeignWindows::hasWindowManager()
{
    // The root names a window of the window manager's, which names itself: a window manager
    // that has gone may leave the root's property behind, but not its window.
    auto* d = asDisplay (display);
    unsigned long checkWindow = 0, itself = 0;
    // The root's property must name a window, and that window's property must name the window
    // itself.
    return d != nullptr && readCardinal (d, DefaultRootWindow (d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, checkWindow)
           && checkWindow != 0 && readCardinal (d, (Window) checkWindow, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, itself)
           && itself == checkWindow;
}

ForeignWindows::WindowId ForeignWindows::findWindowOfProcess (pid_t pid)
{
    auto* d = asDisplay (display);
    std::vector<Window> found;
    if (d != nullptr)
        findProcessWindows (d, DefaultRootWindow (d), (unsigned long) pid, 0, true, found);

    // 0 stands for no window of that process.
    return found.empty() ? 0 : found.front();
}

std::vector<ForeignWindows::WindowId> ForeignWindows::findWindowsOfProcess (pid_t pid)
{
    auto* d = asDisplay (display);
    std::vector<Window> found;
    if (d != nullptr)
        findProcessWindows (d, DefaultRootWindow (d), (unsigned long) pid, 0, false, found);

    // Converts each Window to a WindowId.
    return { found.begin(), found.end() };
}

ForeignWindows::WindowId ForeignWindows::findLargestLeaf (WindowId window)
{
    auto* d = asDisplay (display);
    Window best = 0;
    long bestArea = 0;

    // Stays 0 when the window has no mapped leaf below it.
    if (d != nullptr && window != 0)
        findLargestLeafBelow (d, (Window) window, best, bestArea);

    return best;
}

bool ForeignWindows::hasInputFocus (WindowId window)
{
    auto* d = asDisplay (display);
    if (d == nullptr || window == 0)
        return false;

    Window focus = 0;
    int revertTo = 0;
    // The focus is None (0), PointerRoot, or a window.
    XGetInputFocus (d, &focus, &revertTo);

    // Up from the focus window to the root (PointerRoot and None are no windows).
    while (focus != 0 && focus != PointerRoot)
    {
        if (focus == (Window) window)
            return true;

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;
        // XQueryTree fails for a window that no longer exists, and the answer is then no.
        if (XQueryTree (d, focus, &root, &parent, &children, &numChildren) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        // The walk stops below the root, so the root never counts as the window.
        focus = parent == root ? 0 : parent;
    }

    return false;
}

juce::Rectangle<int> ForeignWindows::getScreenBounds (WindowId window)
{
    return xlib::screenBoundsOf (asDisplay (display), (Window) window);
}

x11::SizeHints ForeignWindows::getSizeHints (WindowId window)
{
    return xlib::sizeHintsOf (asDisplay (display), (Window) window);
}

std::string ForeignWindows::describeSizeHints (WindowId window)
{
    const auto hints = getSizeHints (window);
    // An empty rectangle, such as a maximum the window does not give, shows as "-"; 300 by 200
    // shows as "300x200".
    const auto size = [] (juce::Rectangle<int> r) {
        return r.isEmpty() ? std::string ("-") : std::to_string (r.getWidth()) + "x" + std::to_string (r.getHeight());
    };

    return "size hints: minimum " + size (hints.minimum) + ", maximum " + size (hints.maximum) + ", base " + size (hints.base);
}

void ForeignWindows::watchSizes (WindowId window)
{
    if (auto* d = asDisplay (display))
    {
        // Any number of clients may follow a window's structure; this one adds itself.
        XSelectInput (d, (Window) window, StructureNotifyMask);
        // The selection is in effect before the starting size is read, so every change after this
        // point arrives as an event.
        XSync (d, False);
        watched = window;
        // The size without position, to compare with the widths and heights of ConfigureNotify.
        lastWatchedSize = getScreenBounds (window).withZeroOrigin();
    }
}

std::vector<std::string> ForeignWindows::takeSizeChanges()
{
    std::vector<std::string> sizes;
    auto* d = asDisplay (display);

    if (d == nullptr)
        return sizes;

    // Pulls into the queue every event the server has sent so far.
    XSync (d, False);

    // Every pending event is consumed; those of other windows or types are dropped.
    while (XPending (d) > 0)
    {
        XEvent event {};
        XNextEvent (d, &event);

        if (event.type != ConfigureNotify || event.xconfigure.window != (Window) watched)
            continue;

        const juce::Rectangle<int> size (event.xconfigure.width, event.xconfigure.height);

        // A move or restack repeats the last size and is skipped: 400x300, 400x300, 500x300 gives
        // only "500x300".
        if (size != lastWatchedSize)
            sizes.push_back (std::to_string (size.getWidth()) + "x" + std::to_string (size.getHeight()));

        lastWatchedSize = size;
    }

    return sizes;
}

void ForeignWindows::requestBounds (WindowId window, juce::Rectangle<int> bounds)
{
    if (auto* d = asDisplay (display))
    {
        // Only a request: a window manager may change it; XSync waits until the server has handled
        // it.
        XMoveResizeWindow (d, (Window) window, bounds.getX(), bounds.getY(), (unsigned int) bounds.getWidth(),
                           (unsigned int) bounds.getHeight());
        XSync (d, False);
    }
}
} // namespace vk::test
