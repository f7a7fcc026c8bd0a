// The X11 declarations come with JUCE's own header when asked for before it is first included.
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "framework/platform/PlatformWindow.h"

#include <cmath>
#include <cstring>

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace vk::pluginCore
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** JUCE's display connection, or null when there is no X11 display. (JUCE opens it with its
    window system, which any window of this process has made already.) */
::Display* getJuceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
}

/** Keeps the X errors of the requests made while it exists to itself. A host may destroy its
    window (and with it ours) at any time, and a request about a window that is gone fails
    with an error; left to the process's handler, that is the host's or, in a plug-in where
    JUCE installs none, Xlib's default one, which ends the process. Xlib hands an error to the
    handler in force when it reads it from the connection: for a request with a reply before
    the request returns, for one without whenever the connection is next read, after the
    trap is gone. So before the previous handler is put back, the server answers every request
    sent so far (one round trip, unless a reply has already answered the last). */
class ScopedErrorTrap
{
public:
    explicit ScopedErrorTrap (::Display* d)
        : display (d), previous (juce::X11Symbols::getInstance()->xSetErrorHandler (&ignoreError))
    {
    }

    ~ScopedErrorTrap()
    {
        {
            juce::XWindowSystemUtilities::ScopedXLock xLock;

            if (LastKnownRequestProcessed (display) != NextRequest (display) - 1)
                juce::X11Symbols::getInstance()->xSync (display, False);
        }

        juce::X11Symbols::getInstance()->xSetErrorHandler (previous);
    }

private:
    static int ignoreError (::Display*, XErrorEvent*) { return 0; }

    ::Display* display;
    XErrorHandler previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedErrorTrap)
};

::Window getNativeWindow (juce::ComponentPeer& peer)
{
    return (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
}

/** The first 32-bit item of a window property of the given type, when there is one. */
std::optional<unsigned long> readFirstItem (::Display* display, ::Window window, Atom property, Atom type)
{
    if (window == None || property == None)
        return {};

    juce::XWindowSystemUtilities::GetXProperty prop (display, window, property, 0, 1, false, type);

    if (! prop.success || prop.actualType != type || prop.actualFormat != 32 || prop.numItems < 1)
        return {};

    // Format-32 items arrive as longs, whatever the size of a long.
    unsigned long value = 0;
    std::memcpy (&value, prop.data, sizeof (value));
    return value;
}
} // namespace
#endif

bool PlatformWindow::isPeerShowing (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* display = getJuceDisplay())
    {
        const auto window = getNativeWindow (peer);

        if (window == None)
            return false;

        ScopedErrorTrap errorTrap (display);
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        XWindowAttributes attributes {};

        // Fails (status 0) for a window that no longer exists: that one is not showing.
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
            return false;

        return attributes.map_state == IsViewable;
    }
#endif

    return ! peer.isMinimised();
}

std::optional<juce::int64> PlatformWindow::getForegroundProcessId()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* display = getJuceDisplay())
    {
        const auto& atoms = juce::XWindowSystem::getInstance()->getAtoms();
        auto* x11 = juce::X11Symbols::getInstance();

        ScopedErrorTrap errorTrap (display);
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));

        const auto activeWindow = readFirstItem (display, root, atoms.activeWin, XA_WINDOW);

        if (! activeWindow.has_value() || *activeWindow == None)
            return {};

        // The active window may be gone by now: the read then simply fails.
        if (const auto pid = readFirstItem (display, (::Window) *activeWindow, atoms.pid, XA_CARDINAL))
            return (juce::int64) *pid;

        return {};
    }
#endif

    return {};
}

bool PlatformWindow::isThisProcessInFront()
{
    const auto foregroundPid = getForegroundProcessId();

    if (! foregroundPid.has_value())
        return true;

#if JUCE_LINUX || JUCE_BSD
    return *foregroundPid == (juce::int64)::getpid();
#else
    return true;
#endif
}

juce::Point<float> PlatformWindow::getPeerScreenPosition (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* display = getJuceDisplay())
    {
        const auto window = getNativeWindow (peer);

        if (window != None)
        {
            auto* x11 = juce::X11Symbols::getInstance();

            ScopedErrorTrap errorTrap (display);
            juce::XWindowSystemUtilities::ScopedXLock xLock;
            const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));

            int rootX = 0, rootY = 0;
            ::Window child = None;

            // False for a window on another screen or one that no longer exists.
            if (x11->xTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child) != False)
            {
                // X11 reports physical pixels; the peer's logical space divides them by its scale.
                const auto scale = peer.getPlatformScaleFactor();
                const auto divisor = scale > 0.0 ? scale : 1.0;

                return { (float) (rootX / divisor), (float) (rootY / divisor) };
            }
        }
    }
#endif

    return peer.localToGlobal (juce::Point<float>());
}

void PlatformWindow::setSizeHints (juce::ComponentPeer& peer, juce::Rectangle<int> smallest, juce::Rectangle<int> largest,
                                   juce::Rectangle<int> current, double aspectRatio)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = getJuceDisplay();
    const auto window = getNativeWindow (peer);

    if (display == nullptr || window == None)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    const auto scale = peer.getPlatformScaleFactor() > 0.0 ? peer.getPlatformScaleFactor() : 1.0;
    // As JUCE sizes an embedded window: the logical size times the scale, rounded up.
    const auto physical = [scale] (juce::Rectangle<int> logical) {
        const auto size = logical.withZeroOrigin() * scale;
        return juce::Point<int> (juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()));
    };

    ScopedErrorTrap errorTrap (display);
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    if (auto* hints = x11->xAllocSizeHints())
    {
        // What JUCE writes (its own size and position) stays; the limits come on top.
        const auto bounds = peer.getBounds();
        const auto size = physical (bounds), minimum = physical (smallest), maximum = physical (largest),
                   base = physical (current);
        hints->flags = USPosition | USSize | PMinSize | PMaxSize | PBaseSize;
        hints->x = juce::roundToInt (bounds.getX() * scale);
        hints->y = juce::roundToInt (bounds.getY() * scale);
        hints->width = size.x;
        hints->height = size.y;
        hints->min_width = minimum.x;
        hints->min_height = minimum.y;
        hints->max_width = juce::jmax (minimum.x, maximum.x);
        hints->max_height = juce::jmax (minimum.y, maximum.y);
        hints->base_width = base.x;
        hints->base_height = base.y;

        if (aspectRatio > 0.0)
        {
            // One ratio as a fraction of whole numbers, four decimals of it.
            constexpr int denominator = 10000;
            hints->flags |= PAspect;
            hints->min_aspect.x = hints->max_aspect.x = juce::roundToInt (aspectRatio * denominator);
            hints->min_aspect.y = hints->max_aspect.y = denominator;
        }

        x11->xSetWMNormalHints (display, window, hints);
        x11->xFree (hints);

        // The host reads the limits on its own connection, from its own loop, once this call
        // has returned: they must be in the X server by then. Left in Xlib's buffer, the host
        // may read JUCE's size-only hints instead (flushed earlier by a round trip) and keep
        // the editor's current size as its window's minimum until something makes it ask again.
        x11->xSync (display, False);
    }
#else
    juce::ignoreUnused (peer, smallest, largest, current, aspectRatio);
#endif
}

std::optional<juce::Rectangle<int>> PlatformWindow::getUnclippedArea (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = getJuceDisplay();
    const auto window = getNativeWindow (peer);

    if (display == nullptr || window == None)
        return {};

    auto* x11 = juce::X11Symbols::getInstance();
    ScopedErrorTrap errorTrap (display);
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    XWindowAttributes attributes {};

    if (x11->xGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    // In the window's own physical pixels: its area, cut by each ancestor's in turn.
    juce::Rectangle<int> unclipped (attributes.width, attributes.height);
    juce::Point<int> origin; // the window's origin in the current ancestor's coordinates
    auto current = window;

    // Deep enough for any host; a loop in a broken tree ends here too.
    for (int depth = 0; depth < 64; ++depth)
    {
        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;

        if (x11->xQueryTree (display, current, &root, &parent, &children, &numChildren) == 0)
            return {};

        if (children != nullptr)
            x11->xFree (children);

        if (parent == None || parent == root)
            break;

        XWindowAttributes parentAttributes {};

        if (x11->xGetWindowAttributes (display, parent, &parentAttributes) == 0)
            return {};

        // attributes holds current's place inside parent (inside its border).
        origin += { attributes.x + attributes.border_width, attributes.y + attributes.border_width };
        unclipped = unclipped.getIntersection ({ -origin.x, -origin.y, parentAttributes.width, parentAttributes.height });

        current = parent;
        attributes = parentAttributes;
    }

    // Logical pixels wholly inside the unclipped physical area.
    const auto scale = peer.getPlatformScaleFactor() > 0.0 ? peer.getPlatformScaleFactor() : 1.0;
    const auto left = (int) std::ceil (unclipped.getX() / scale), top = (int) std::ceil (unclipped.getY() / scale);
    const auto right = (int) std::floor (unclipped.getRight() / scale), bottom = (int) std::floor (unclipped.getBottom() / scale);
    return juce::Rectangle<int>::leftTopRightBottom (left, top, juce::jmax (left, right), juce::jmax (top, bottom));
#else
    juce::ignoreUnused (peer);
    return {};
#endif
}

void PlatformWindow::setBackgroundColour (juce::ComponentPeer& peer, juce::Colour colour)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = getJuceDisplay();
    const auto window = getNativeWindow (peer);

    // JUCE loads Xlib at run time and binds only the functions it uses itself; this one comes
    // from the same library (already loaded, so opening it again only counts a reference).
    using SetWindowBackground = int (*) (::Display*, ::Window, unsigned long);
    static juce::DynamicLibrary xlib ("libX11.so.6");
    static const auto setWindowBackground = (SetWindowBackground) xlib.getFunction ("XSetWindowBackground");

    if (display == nullptr || window == None || setWindowBackground == nullptr)
        return;

    ScopedErrorTrap errorTrap (display);
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    XWindowAttributes attributes {};

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0 || attributes.visual == nullptr)
        return;

    // The pixel value of an opaque colour in the window's visual: each channel scaled into its
    // mask, and for a visual with more depth than colour (ARGB) the remaining bits set as alpha.
    const auto* visual = attributes.visual;
    const auto channel = [] (juce::uint8 value, unsigned long mask) -> unsigned long {
        if (mask == 0)
            return 0;

        int shift = 0, bits = 0;
        while (((mask >> shift) & 1ul) == 0)
            ++shift;
        while (((mask >> (shift + bits)) & 1ul) != 0)
            ++bits;

        return ((unsigned long) value * ((1ul << bits) - 1ul) / 255ul) << shift;
    };

    auto pixel = channel (colour.getRed(), visual->red_mask) | channel (colour.getGreen(), visual->green_mask)
                 | channel (colour.getBlue(), visual->blue_mask);

    if (attributes.depth == 32)
        pixel |= 0xffffffffUL & ~(visual->red_mask | visual->green_mask | visual->blue_mask);

    setWindowBackground (display, window, pixel);
#else
    juce::ignoreUnused (peer, colour);
#endif
}
} // namespace vk::pluginCore
