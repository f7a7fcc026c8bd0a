/*
 * Drives mouse and keyboard input on its own Xlib connection, opened in the constructor; each
 * method that needs the connection returns early when it is null. The pointer is really warped
 * with XWarpPointer. Button, motion and key events are synthesised with XSendEvent and sent either
 * to the innermost window under a screen point or to the focus window. click and drag are built
 * from moveTo and sendButton, while typeText and pressKey both go through sendKey. Every input
 * step ends with an XSync (the button step inside the shared xlib helper), so the server has
 * handled it before the call returns.
 */
#include "tests/support/x11/XInputEvents.h"

#include "tests/support/x11/XlibQueries.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

namespace vk::test
{
namespace
{
using xlib::asDisplay;

/** The innermost mapped window at a point of the screen, and the point in its coordinates. */
Window innermostWindowAt (Display* d, juce::Point<int> screen, int& x, int& y)
{
    // The coordinates start as the screen point, and the helper hands them back in the found
    // window's coordinates.
    x = screen.x;
    y = screen.y;
    return xlib::innermostWindowAt (d, DefaultRootWindow (d), x, y);
}

/** Tells the window under a point of the screen that the mouse moved there (with the buttons
    in state held). */
void sendMotion (Display* d, juce::Point<int> screen, unsigned int state, long eventMask)
{
    int x = 0, y = 0;
    const auto target = innermostWindowAt (d, screen, x, y);

    XEvent event {};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = d;
    event.xmotion.window = target;
    event.xmotion.root = DefaultRootWindow (d);
    event.xmotion.time = CurrentTime;
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.x_root = screen.x;
    event.xmotion.y_root = screen.y;
    event.xmotion.state = state;
    event.xmotion.same_screen = True;
    // With propagate True, a target that does not select this mask passes the event up to the
    // nearest ancestor that does.
    XSendEvent (d, target, True, eventMask, &event);
}

unsigned int buttonMask (int button)
{
    switch (button)
    {
        case 1: return Button1Mask;
        case 2: return Button2Mask;
        case 3: return Button3Mask;
        case 4: return Button4Mask;
        case 5: return Button5Mask;
        // Button numbers outside 1 to 5 give 0, so their release carries no button bit.
        default: return 0;
    }
}
} // namespace

XInputEvents::XInputEvents()
    : display (XOpenDisplay (nullptr))
{
}

XInputEvents::~XInputEvents()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

juce::Point<int> XInputEvents::toScreen (WindowId window, juce::Point<int> local)
{
    auto* d = asDisplay (display);
    if (d == nullptr || window == 0)
        return local;

    int x = 0, y = 0;
    Window unused = 0;
    XTranslateCoordinates (d, (Window) window, DefaultRootWindow (d), local.x, local.y, &x, &y, &unused);
    return { x, y };
}

void XInputEvents::moveTo (juce::Point<int> screen)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return;

    // The warp happens first, so when JUCE asks the server where the pointer is, the answer
    // matches the motion event.
    XWarpPointer (d, 0, DefaultRootWindow (d), 0, 0, 0, 0, screen.x, screen.y);
    sendMotion (d, screen, 0, PointerMotionMask);
    XSync (d, False);
}

bool XInputEvents::sendButton (juce::Point<int> screen, int button, bool press, unsigned int state)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return false;

    int x = 0, y = 0;
    const auto target = innermostWindowAt (d, screen, x, y);
    return xlib::sendButtonEvent (d, target, { x, y }, button, press, state);
}

bool XInputEvents::click (juce::Point<int> screen, int button, bool shift)
{
    moveTo (screen);
    const auto keys = shift ? (unsigned int) ShiftMask : 0u;
    // X state describes modifiers and buttons as they were just before the event. The press
    // therefore carries only Shift, while the release adds the held button's mask. If the press
    // fails, the release is never sent.
    return sendButton (screen, button, true, keys) && sendButton (screen, button, false, keys | buttonMask (button));
}

bool XInputEvents::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    moveTo (from);
    if (! sendButton (from, 1, true, 0))
        return false;

    auto* d = asDisplay (display);
    // Steps below 1 count as 1. For example, from (0, 0) to (10, 0) in 3 steps passes through (3,
    // 0), (6, 0) and (10, 0); integer division makes the last step land exactly on to.
    steps = juce::jmax (1, steps);

    for (int i = 1; i <= steps; ++i)
    {
        const auto p = from + (to - from) * i / steps;
        XWarpPointer (d, 0, DefaultRootWindow (d), 0, 0, 0, 0, p.x, p.y);
        // Button1Mask is in the state because the button is held. ButtonMotionMask lets windows
        // that select only drag motion receive the event.
        sendMotion (d, p, Button1Mask, ButtonMotionMask | PointerMotionMask);
    }

    XSync (d, False);
    return sendButton (to, 1, false, Button1Mask);
}

bool XInputEvents::sendKey (unsigned long keySym)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return false;

    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (d, &focus, &revertTo);
    const auto keyCode = XKeysymToKeycode (d, (KeySym) keySym);

    // None and PointerRoot name no particular window. A keycode of 0 means no key on the keyboard
    // produces the symbol.
    if (focus == None || focus == PointerRoot || keyCode == 0)
        return false;

    // The level of the key that gives the symbol: 1 is with Shift held.
    const auto shifted = XkbKeycodeToKeysym (d, keyCode, 0, 0) != (KeySym) keySym;

    XEvent event {};
    event.xkey.display = d;
    event.xkey.window = focus;
    event.xkey.root = DefaultRootWindow (d);
    event.xkey.time = CurrentTime;
    // When the keysym is not level 0 of its key, Shift is set. On a US layout, for example, XK_A
    // shares its key with 'a'.
    event.xkey.state = shifted ? ShiftMask : 0;
    event.xkey.keycode = keyCode;
    event.xkey.same_screen = True;

    event.xkey.type = KeyPress;
    auto sent = XSendEvent (d, focus, True, KeyPressMask, &event) != 0;
    event.xkey.type = KeyRelease;
    // The release is sent even when the press failed; the result is true only when both sends were
    // accepted.
    sent = XSendEvent (d, focus, True, KeyReleaseMask, &event) != 0 && sent;
    XSync (d, False);
    return sent;
}

bool XInputEvents::typeText (const juce::String& text)
{
    // Stops at the first character that is out of range or fails to send; characters before it
    // have already been typed. Empty text returns true.
    for (auto c : text)
        if (c < 0x20 || c > 0x7e || ! sendKey ((unsigned long) c)) // printable ASCII: the key symbol is the character
            return false;

    return true;
}

bool XInputEvents::pressKey (const juce::String& keyName)
{
    // XStringToKeysym gives NoSymbol for a name X does not know.
    const auto keySym = XStringToKeysym (keyName.toRawUTF8());
    return keySym != NoSymbol && sendKey ((unsigned long) keySym);
}

std::vector<XInputEvents::WindowId> XInputEvents::getMappedTopLevelWindows()
{
    std::vector<WindowId> result;
    auto* d = asDisplay (display);
    if (d == nullptr)
        return result;

    // Only direct children of the root are listed. A window that a reparenting window manager
    // framed shows up here as its frame.
    for (auto child : xlib::childrenOf (d, DefaultRootWindow (d)))
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (d, child, &attributes) != 0 && attributes.map_state == IsViewable)
            result.push_back ((WindowId) child);
    }

    return result;
}

XInputEvents::WindowId XInputEvents::windowAt (juce::Point<int> screen)
{
    auto* d = asDisplay (display);
    if (d == nullptr)
        return 0;

    int x = 0, y = 0;
    return (WindowId) innermostWindowAt (d, screen, x, y);
}

bool XInputEvents::isInside (WindowId window, WindowId ancestor)
{
    auto* d = asDisplay (display);
    if (d == nullptr || window == 0 || ancestor == 0)
        return false;

    auto current = (Window) window;

    // Walks up through parents with XQueryTree until it reaches ancestor, reaches the root, or the
    // query fails, for example because the window is gone. Each step frees the child list it does
    // not use.
    while (current != 0)
    {
        if (current == (Window) ancestor)
            return true;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (d, current, &root, &parent, &children, &numChildren) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        if (current == root)
            return false;

        current = parent;
    }

    return false;
}

juce::Rectangle<int> XInputEvents::getScreenBounds (WindowId window)
{
    return xlib::screenBoundsOf (asDisplay (display), (Window) window);
}
} // namespace vk::test
