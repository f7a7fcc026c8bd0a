#pragma once

// What the X11 test helpers that keep a connection of their own (XInputEvents, XWindowGrabber,
// ForeignWindows) ask of the server alike. Included by their sources only: Xlib's macros
// (None, Bool, Status...) must stay away from JUCE and GoogleTest. One thread at a time per
// connection, as the helpers themselves.
#include "tests/support/x11/SizeHints.h"

#include <X11/Xlib.h>

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vk::test::xlib
{
inline Display* asDisplay (void* display)
{
    return static_cast<Display*> (display);
}

/** A window's children, bottom first; empty when it does not exist. */
std::vector<Window> childrenOf (Display* display, Window window);

/** The innermost mapped window at (x, y) of window (window itself when no child is there);
    x and y become the point in that window's coordinates. */
Window innermostWindowAt (Display* display, Window window, int& x, int& y);

/** A window's area on the screen (root coordinates); empty when it does not exist. */
juce::Rectangle<int> screenBoundsOf (Display* display, Window window);

/** A window's WM_NORMAL_HINTS: what whoever embeds or manages it reads of its limits. */
x11::SizeHints sizeHintsOf (Display* display, Window window);

/** Sends a press or a release of a button (1 to 5) at a point of target, as the server sends
    one, with the keys and buttons held before it (state); false when it could not be sent. */
bool sendButtonEvent (Display* display, Window target, juce::Point<int> local, int button, bool press, unsigned int state);
} // namespace vk::test::xlib
