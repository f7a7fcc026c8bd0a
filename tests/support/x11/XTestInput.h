#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::test
{
/** A user's hands at the X server: pointer moves, clicks and keys made with the XTEST extension,
    so they take the road real input takes. The server sends them to whatever window is under
    the pointer or has the input focus, the window manager sees them (a click into an inactive
    window activates it) and every program gets them as its own input; a press gives the window
    under the pointer the implicit pointer grab, so the motion of a drag keeps going to that
    window wherever the pointer goes, whichever process owns it.

    Positions are screen (root window) coordinates. Its own connection to $DISPLAY; one thread
    at a time. No Xlib header leaks from here. */
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    /** Connected, and the server has the XTEST extension. */
    bool isAvailable() const noexcept { return available; }

    /** Moves the pointer there; returns once the server has done it. */
    void moveTo (juce::Point<int> screen);

    /** Presses or releases the left button where the pointer is (a drag lies between); returns
        once the server has done it. */
    void press();
    void release();

    /** Moves there and clicks the left button count times in quick succession (2 makes a
        double click). */
    void click (juce::Point<int> screen, int count = 1);

    /** Types the text's characters (digits, lower-case letters, '.', '-' and blanks), one key
        each. */
    void type (const juce::String& text);

    /** Presses and releases one key, named as X names its keysym ("Return", "BackSpace"). */
    void pressKey (const char* keysymName);

private:
    void key (unsigned long keysym);

    void* display = nullptr;
    bool available = false;

    JUCE_DECLARE_NON_COPYABLE (XTestInput)
};
} // namespace vk::test
