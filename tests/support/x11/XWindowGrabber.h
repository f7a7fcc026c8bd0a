#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace vk::test
{
/** The test's own connection to the X server, for what a host's window looks like from
    outside: the pixels the server shows in a window (children included, so the plug-in's
    own child window too, which the host's JUCE cannot snapshot), mapping and unmapping a
    window behind the host's back, and synthetic button events sent to the window under a
    point.

    Window ids are X window ids (the native handle of a JUCE peer). No Xlib header leaks
    from here, so its macros (None, Bool, Status...) stay away from JUCE and GoogleTest.

    One thread at a time (the tests use it on the message thread).
*/
class XWindowGrabber
{
public:
    using WindowId = unsigned long;

    /** Opens a connection to $DISPLAY; isConnected() tells whether that worked. */
    XWindowGrabber();
    ~XWindowGrabber();

    bool isConnected() const noexcept { return display != nullptr; }

    /** The window's pixels as the server shows them now, as an RGB image of the window's
        size; an invalid image when the window is not viewable or does not exist. */
    juce::Image grab (WindowId window);

    /** What the screen shows in an area (root coordinates), whichever windows are there; an
        invalid image when the area is not wholly on the screen. */
    juce::Image grabScreenArea (juce::Rectangle<int> area);

    /** Unmaps or maps the window and waits until the server has done it. */
    void unmapWindow (WindowId window);
    void mapWindow (WindowId window);

    /** True when the window and all its ancestors are mapped. */
    bool isViewable (WindowId window);

    /** The innermost mapped window at (x, y) of window (window itself when no child is
        there), with the point converted to that window's coordinates. */
    WindowId findInnermostWindowAt (WindowId window, int x, int y, int& xInside, int& yInside);

    /** Sends a press and a release of button 1 at (x, y) of the innermost window there,
        with Shift held when shift is true; false when the events could not be sent. */
    bool sendClick (WindowId window, int x, int y, bool shift);

    /** Moves the pointer to a position of the screen (root coordinates). */
    void warpPointer (int x, int y);

    /** Looks inside window for a window that is smaller than one of its own mapped children,
        which is then cut off; empty when there is none, else a description of the pair. */
    std::string findClippingWindow (WindowId window);

    /** All windows on the screen, mapped or not: the root's descendants. */
    int countAllWindows();

private:
    juce::Image readPixels (WindowId window, juce::Rectangle<int> area);

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XWindowGrabber)
};
} // namespace vk::test
