#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vk::pluginCore
{
/** What the window system says about native windows, beyond what JUCE's peers report.

    On Linux this is the only code that talks to X11 directly. It uses JUCE's own display
    connection and JUCE's run-time loaded X11 functions, so it needs no library of its own
    and never opens a second connection. A window may be destroyed behind our back (a host
    closing its window): the X errors of each function's requests are caught before it
    returns, those of requests without a reply too (the server answers everything sent
    before the previous error handler is put back: JUCE installs none of its own in a
    plug-in, and Xlib's default one ends the process), and every status is checked, so such
    a call only fails. Without an X11 display (or on other systems) each function falls back to
    what JUCE's peer can tell.

    Message thread only: the functions read JUCE's peers and its display connection.
*/
struct PlatformWindow
{
    /** True when the peer's native window is really shown on screen.

        X11: the window's map state is IsViewable, which means the window and all its
        ancestors are mapped. A host that unmaps its plug-in window (or its own window),
        and a window manager that iconifies a window, both make this false, although
        JUCE sees no component event. Without X11: the peer is not minimised.
    */
    static bool isPeerShowing (juce::ComponentPeer& peer);

    /** The process id of the window the user is working in, when there is one.

        X11: the window named by the root window's _NET_ACTIVE_WINDOW, and that window's
        _NET_WM_PID. Empty when there is no X11 display, no window manager that publishes
        the active window, no active window, or no process id on it.
    */
    static std::optional<juce::int64> getForegroundProcessId();

    /** True when the foreground window belongs to this process, or when no foreground
        window (or no owner of it) can be found. */
    static bool isThisProcessInFront();

    /** The top-left corner of the peer's native window in the peer's logical desktop
        coordinates (the space of ComponentPeer::localToGlobal).

        X11: the window's origin translated to root coordinates and divided by the peer's
        platform scale. Asked of the X server each time, because for a window embedded in
        a host's window JUCE refreshes its idea of the parent's position only when the
        plug-in's own window is reconfigured: a move of the host's window would not be
        seen. Without X11, or when the server cannot translate: the peer's localToGlobal
        of (0, 0).
    */
    static juce::Point<float> getPeerScreenPosition (juce::ComponentPeer& peer);

    /** Tells whoever embeds the peer's native window which sizes it may give that window: the
        smallest, the largest and the one it has now (logical sizes of the peer), and the
        ratio of width to height the window keeps (0 for none).

        X11: the window's WM_NORMAL_HINTS with a minimum, maximum and base size, and with a
        ratio an aspect range of that one ratio (PAspect), next to the size and position JUCE
        writes there (USSize, USPosition), in physical pixels (a logical size times the peer's
        scale, rounded up as JUCE sizes the window). Embedding hosts read them as the window's
        minimum and natural size; a host that copies them onto its own top-level window lets
        the window manager keep the ratio while the user drags that window's border (the
        window manager measures the ratio beyond the base size, which has the ratio too).
        JUCE rewrites the property with only a size and position whenever it moves or resizes
        the window, so this is called again after each of those. Nothing without X11.
    */
    static void setSizeHints (juce::ComponentPeer& peer, juce::Rectangle<int> smallest, juce::Rectangle<int> largest,
                              juce::Rectangle<int> current, double aspectRatio);

    /** The part of the peer's native window that the windows it lies in leave visible, in the
        peer's logical coordinates; empty when that cannot be told.

        X11: the window's area cut by each of its ancestors below the root window (a host's
        widget and top-level window, the window manager's frame), whatever lies on top of it
        and wherever the screen ends. A host that resizes the window it embeds without its own
        top-level window following (suil's Qt wrapper) leaves the rest of the window out of
        sight, though the window itself has the size. Nothing without X11.
    */
    static std::optional<juce::Rectangle<int>> getUnclippedArea (juce::ComponentPeer& peer);

    /** The colour the window system fills a newly exposed part of the peer's native window
        with, before the peer paints it.

        X11: the window's background pixel (JUCE creates its windows with none, so a window
        that grows shows whatever was on the screen there, the host's drawing or black, until
        the next paint). Nothing without X11.
    */
    static void setBackgroundColour (juce::ComponentPeer& peer, juce::Colour colour);
};
} // namespace vk::pluginCore
