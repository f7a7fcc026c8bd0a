// Carries out the window tests' X actions on the display that JUCE's XWindowSystem already holds,
// so these requests reach the server in order with JUCE's own. Most writes end with an XSync, so
// the server has handled them before the test looks. The two "Elsewhere" functions instead use a
// short-lived second connection, so JUCE only learns of the change from the events it reads later.
// DestroyAfterFirstLook swaps JUCE's xGetWindowAttributes entry for a wrapper driven by the
// file-level firstLook. ErrorCounter swaps the process's X error handler, and ActiveWindowScope
// holds a server grab from construction to destruction.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/support/x11/X11TestWindows.h"
#include "tests/support/x11/XlibQueries.h"

#include <cstring>

namespace vk::test::x11
{
namespace
{
::Display* display()
{
    // Null when JUCE runs without X11. Most functions here hand this straight to Xlib, so a test
    // checks isAvailable() before calling them.
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
}

::Window rootWindow()
{
    return DefaultRootWindow (display());
}

Atom atom (const char* name)
{
    // With only_if_exists False the server creates a missing atom, so the result is never None.
    return XInternAtom (display(), name, False);
}
} // namespace

bool isAvailable()
{
    return display() != nullptr;
}

void sync()
{
    XSync (display(), False);
}

unsigned long nativeWindowOf (const juce::Component& c)
{
    auto* peer = c.getPeer();
    // JUCE's native handle for an X11 peer carries the window id in a pointer; the cast through
    // pointer_sized_uint turns it back into the id.
    return peer != nullptr ? (unsigned long) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
}

unsigned long createBareWindow (juce::Rectangle<int> bounds)
{
    return createChildWindow (rootWindow(), bounds);
}

unsigned long createChildWindow (unsigned long parent, juce::Rectangle<int> bounds)
{
    auto* d = display();
    // No border, and both border and background are the screen's black pixel. The XSync below
    // makes sure the window exists and is mapped when the caller gets its id.
    const auto window = XCreateSimpleWindow (d, parent, bounds.getX(), bounds.getY(),
                                             (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight(),
                                             0, BlackPixel (d, DefaultScreen (d)), BlackPixel (d, DefaultScreen (d)));
    XMapWindow (d, window);
    XSync (d, False);
    return window;
}

SizeHints readSizeHints (unsigned long window)
{
    return xlib::sizeHintsOf (display(), window);
}

void destroyWindow (unsigned long window)
{
    XDestroyWindow (display(), window);
    sync();
}

void destroyWindowElsewhere (unsigned long window)
{
    // Opens a second connection to the same display string. If that fails the window is left alone
    // and nothing reports it.
    auto* other = XOpenDisplay (XDisplayString (display()));

    if (other == nullptr)
        return;

    XDestroyWindow (other, window);
    XSync (other, False);
    XCloseDisplay (other);
}

namespace
{
// One global record, so only one DestroyAfterFirstLook may exist at a time; the constructor's
// jassert checks this.
struct FirstLook
{
    unsigned long window = 0;
    bool destroyed = false;
    decltype (juce::X11Symbols::xGetWindowAttributes) original = nullptr;
};

FirstLook firstLook;

Status attributesThenDestroy (::Display* d, ::Window window, XWindowAttributes* attributes)
{
    // The real query runs first, so JUCE's caller gets genuine attributes for a window that is
    // gone by the time it sends its next request.
    const auto status = firstLook.original (d, window, attributes);

    // A zero status means the query failed, so the window is not counted as looked at. The
    // destroyed flag limits the destruction to the first successful look.
    if (status != 0 && window == firstLook.window && ! firstLook.destroyed)
    {
        firstLook.destroyed = true;
        destroyWindowElsewhere (window);
    }

    return status;
}
} // namespace

DestroyAfterFirstLook::DestroyAfterFirstLook (unsigned long window)
{
    jassert (firstLook.original == nullptr);
    auto* symbols = juce::X11Symbols::getInstance();
    // The original function pointer is kept so the destructor can put it back.
    firstLook = { window, false, symbols->xGetWindowAttributes };
    symbols->xGetWindowAttributes = &attributesThenDestroy;
}

DestroyAfterFirstLook::~DestroyAfterFirstLook()
{
    juce::X11Symbols::getInstance()->xGetWindowAttributes = firstLook.original;
    firstLook = {};
}

bool DestroyAfterFirstLook::hasDestroyed() const
{
    return firstLook.destroyed;
}

void resizeWindow (unsigned long window, int width, int height)
{
    XResizeWindow (display(), window, (unsigned int) width, (unsigned int) height);
    sync();
}

void resizeWindowElsewhere (unsigned long window, int width, int height)
{
    auto* other = XOpenDisplay (XDisplayString (display()));

    if (other == nullptr)
        return;

    XResizeWindow (other, window, (unsigned int) width, (unsigned int) height);
    XSync (other, False);
    XCloseDisplay (other);
}

juce::Colour pixelAt (unsigned long window, int x, int y)
{
    // A one-pixel image at (x, y). When the server refuses the request (e.g. the point lies
    // outside the window), the default Colour is returned.
    auto* image = XGetImage (display(), window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    const auto pixel = XGetPixel (image, 0, 0);
    // Shifts the mask down to its lowest set bit to find the channel's position. For example,
    // red_mask 0xff0000 gives shift 16 and mask 0xff, so pixel 0x336699 yields 0x33.
    const auto channel = [pixel] (unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1ul) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return (juce::uint8) ((pixel >> shift) & mask);
    };

    const juce::Colour colour (channel (image->red_mask), channel (image->green_mask), channel (image->blue_mask));
    XDestroyImage (image);
    return colour;
}

void moveWindow (unsigned long window, int x, int y)
{
    XMoveWindow (display(), window, x, y);
    sync();
}

void mapWindow (unsigned long window)
{
    XMapWindow (display(), window);
    sync();
}

void unmapWindow (unsigned long window)
{
    XUnmapWindow (display(), window);
    sync();
}

namespace
{
void setWmState (unsigned long window, long state)
{
    const auto wmState = atom ("WM_STATE");
    // WM_STATE holds two 32-bit items: the state and the icon window, here None.
    const long data[2] = { state, (long) None };
    XChangeProperty (display(), window, wmState, wmState, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (data), 2);
}
} // namespace

void iconify (unsigned long window)
{
    // The property changes before the unmap in the same request stream, so anyone told of the
    // unmap already reads IconicState.
    setWmState (window, IconicState);
    unmapWindow (window);
}

void restoreFromIconic (unsigned long window)
{
    setWmState (window, NormalState);
    mapWindow (window);
}

void setProcessId (unsigned long window, long pid)
{
    // Format-32 property data is passed to Xlib as an array of long, hence the long parameter.
    XChangeProperty (display(), window, atom ("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&pid), 1);
    sync();
}

void setActiveWindow (unsigned long window)
{
    const long value = (long) window;
    XChangeProperty (display(), rootWindow(), atom ("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&value), 1);
    sync();
}

void deleteActiveWindow()
{
    XDeleteProperty (display(), rootWindow(), atom ("_NET_ACTIVE_WINDOW"));
    sync();
}

namespace
{
// Shared by every ErrorCounter. Each construction resets it to zero, so a counter reports errors
// only since the most recent construction.
int errorsCounted = 0;
XErrorHandler handlerBeforeCounting = nullptr;

int countError (::Display*, XErrorEvent*)
{
    ++errorsCounted;
    return 0;
}
} // namespace

ErrorCounter::ErrorCounter()
{
    errorsCounted = 0;
    // XSetErrorHandler returns the handler it replaces; the destructor reinstalls it.
    handlerBeforeCounting = XSetErrorHandler (&countError);
}

ErrorCounter::~ErrorCounter()
{
    if (isAvailable())
        sync(); // errors of requests still on their way are counted, not left to the default
    XSetErrorHandler (handlerBeforeCounting);
}

int ErrorCounter::count() const
{
    return errorsCounted;
}

ActiveWindowScope::ActiveWindowScope()
{
    if (! isAvailable())
        return;

    // The grab comes first, so no other client can change or see the property between this read
    // and the restore in the destructor.
    XGrabServer (display());

    Atom type = None;
    int format = 0;
    unsigned long items = 0, bytesAfter = 0;
    unsigned char* data = nullptr;

    // Only a single 32-bit XA_WINDOW value is kept. Anything else, including a missing property,
    // leaves saved empty, and the destructor then deletes the property.
    if (XGetWindowProperty (display(), rootWindow(), atom ("_NET_ACTIVE_WINDOW"), 0, 1, False, XA_WINDOW,
                            &type, &format, &items, &bytesAfter, &data)
            == Success
        && data != nullptr && type == XA_WINDOW && format == 32 && items == 1)
    {
        unsigned long value = 0;
        std::memcpy (&value, data, sizeof (value));
        saved = value;
    }

    if (data != nullptr)
        XFree (data);
}

ActiveWindowScope::~ActiveWindowScope()
{
    if (! isAvailable())
        return;

    // The property is restored while the grab is still held, so other clients never see the test's
    // value.
    if (saved.has_value())
        setActiveWindow (*saved);
    else
        deleteActiveWindow();

    XUngrabServer (display());
    sync();
}
} // namespace vk::test::x11
