#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::test
{
/** The pointer moved and its buttons pressed through the X server's XTEST extension, as a hand
    on a mouse does: the server itself moves the pointer and makes the events, so a press gives
    the window under it the implicit pointer grab and the motion of a drag keeps going to that
    window wherever the pointer goes, whichever process owns it (a plug-in's window in a real
    host, a window manager's frame).

    Positions are screen (root window) coordinates. No Xlib header leaks from here. Its own
    connection to $DISPLAY; one thread at a time.
*/
class XTestPointer
{
public:
    /** Opens a connection to $DISPLAY; isAvailable() tells whether that worked and the server
        has the XTEST extension. */
    XTestPointer();
    ~XTestPointer();

    bool isAvailable() const noexcept { return display != nullptr && hasExtension; }

    /** Moves the pointer there; returns once the server has done it. */
    void moveTo (juce::Point<int> screen);

    /** Presses or releases button 1 where the pointer is; returns once the server has done it. */
    void press();
    void release();

private:
    void* display = nullptr;
    bool hasExtension = false;

    JUCE_DECLARE_NON_COPYABLE (XTestPointer)
};
} // namespace vk::test
