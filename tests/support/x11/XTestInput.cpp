/*
 * Injects pointer motion, left-button presses and key strokes through XTEST on a connection of its
 * own, opened in the constructor and closed in the destructor. Each public method does nothing
 * unless the constructor found both a connection and the extension. Each one ends with XSync, so
 * the server has processed the fake events before the call returns. Text is typed by turning each
 * character into a keysym, which key() turns into a keycode to press and release.
 */
#include "tests/support/x11/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vk::test
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

XTestInput::XTestInput() : display (XOpenDisplay (nullptr))
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The query's version and base numbers are discarded; only its success decides whether later
    // calls do anything.
    available = display != nullptr && XTestQueryExtension (asDisplay (display), &eventBase, &errorBase, &major, &minor);
}

XTestInput::~XTestInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void XTestInput::moveTo (juce::Point<int> screen)
{
    if (! available)
        return;

    // -1: the screen the pointer is on.
    XTestFakeMotionEvent (asDisplay (display), -1, screen.x, screen.y, CurrentTime);
    XSync (asDisplay (display), False);
}

void XTestInput::press()
{
    if (! available)
        return;

    XTestFakeButtonEvent (asDisplay (display), Button1, True, CurrentTime);
    XSync (asDisplay (display), False);
}

void XTestInput::release()
{
    if (! available)
        return;

    XTestFakeButtonEvent (asDisplay (display), Button1, False, CurrentTime);
    XSync (asDisplay (display), False);
}

void XTestInput::click (juce::Point<int> screen, int count)
{
    if (! available)
        return;

    moveTo (screen);

    for (int i = 0; i < count; ++i)
    {
        // A multiple click queues all its presses and releases back to back and flushes them with
        // one XSync, so the server sees them in quick succession; count 2 gives press, release,
        // press, release.
        XTestFakeButtonEvent (asDisplay (display), Button1, True, CurrentTime);
        XTestFakeButtonEvent (asDisplay (display), Button1, False, CurrentTime);
    }

    XSync (asDisplay (display), False);
}

void XTestInput::key (unsigned long keysym)
{
    const auto code = XKeysymToKeycode (asDisplay (display), (KeySym) keysym);
    // A keysym with no key in the current keyboard map gives code 0, and then nothing is sent.
    if (code == 0)
        return;

    XTestFakeKeyEvent (asDisplay (display), code, True, CurrentTime);
    XTestFakeKeyEvent (asDisplay (display), code, False, CurrentTime);
    XSync (asDisplay (display), False);
}

void XTestInput::type (const juce::String& text)
{
    if (! available)
        return;

    for (auto c : text)
    {
        if (c == '.')
            key (XK_period);
        else if (c == '-')
            key (XK_minus);
        else if (c == ' ')
            key (XK_space);
        else if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            key ((unsigned long) c); // the keysyms of ASCII letters and digits are their codes
    }
}

void XTestInput::pressKey (const char* keysymName)
{
    if (available)
        key (XStringToKeysym (keysymName));
}
} // namespace vk::test
