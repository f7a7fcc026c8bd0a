#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vk::test
{
/** Mouse and keyboard input as the X server would deliver it, on the test's own connection: the real
    pointer is moved (JUCE asks the server where the mouse is) and button events are sent
    to the innermost mapped window under a point of the screen, whichever process or
    plug-in owns it: the plug-in's own window inside the host's, or a popup menu the
    plug-in opened on the desktop. Also lists the windows on the screen.

    Window ids are X window ids; positions are screen (root window) coordinates. No Xlib
    header leaks from here.

    One thread at a time (the tests use it on the message thread).
*/
class XInputEvents
{
public:
    using WindowId = unsigned long;

    /** Opens a connection to $DISPLAY; isConnected() tells whether that worked. */
    XInputEvents();
    ~XInputEvents();

    bool isConnected() const noexcept { return display != nullptr; }

    /** Where a point of a window lies on the screen. */
    juce::Point<int> toScreen (WindowId window, juce::Point<int> local);

    /** Moves the pointer there and tells the window under it that the mouse moved. */
    void moveTo (juce::Point<int> screen);

    /** Moves there, then presses and releases a button (1 left, 3 right, 4 and 5 the wheel)
        over the window there, with Shift held when shift is true; false when nothing could
        be sent. */
    bool click (juce::Point<int> screen, int button, bool shift = false);

    /** Presses button 1 at from, moves in steps to to, releases there. */
    bool drag (juce::Point<int> from, juce::Point<int> to, int steps);

    /** Types text, key by key, into the window that has the keyboard focus, as the server
        delivers a user's typing there (Shift held for the characters that need it); printable
        ASCII only. False when no window has the focus or a character has no key. */
    bool typeText (const juce::String& text);

    /** Presses and releases one key, named as X names it ("Return", "Escape", "Tab"), in the
        window that has the keyboard focus; false when no window has it or there is no such key. */
    bool pressKey (const juce::String& keyName);

    /** The windows directly on the desktop (children of the root) that are mapped. */
    std::vector<WindowId> getMappedTopLevelWindows();

    /** The innermost mapped window at a point of the screen: the one a click there goes to. */
    WindowId windowAt (juce::Point<int> screen);

    /** True when window lies inside ancestor (is it or one of its descendants). */
    bool isInside (WindowId window, WindowId ancestor);

    /** A window's area on the screen; empty when it does not exist. */
    juce::Rectangle<int> getScreenBounds (WindowId window);

private:
    bool sendButton (juce::Point<int> screen, int button, bool press, unsigned int state);
    bool sendKey (unsigned long keySym);

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XInputEvents)
};
} // namespace vk::test
