/*
 * Moves the pointer and presses or releases button 1 through XTEST on its own connection, opened
 * in the constructor and closed in the destructor. Each action does nothing unless that connection
 * and the extension exist. Each one ends with XSync, so the server has acted before the call
 * returns.
 */
#include "tests/support/x11/XTestPointer.h"

#include "tests/support/x11/XlibQueries.h"

#include <X11/extensions/XTest.h>

namespace vk::test
{
using xlib::asDisplay;

XTestPointer::XTestPointer()
    : display (XOpenDisplay (nullptr))
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasExtension = display != nullptr && XTestQueryExtension (asDisplay (display), &eventBase, &errorBase, &major, &minor) != 0;
}

XTestPointer::~XTestPointer()
{
    if (auto* d = asDisplay (display))
        XCloseDisplay (d);
}

void XTestPointer::moveTo (juce::Point<int> screen)
{
    if (! isAvailable())
        return;

    // -1: the screen the pointer is on.
    XTestFakeMotionEvent (asDisplay (display), -1, screen.x, screen.y, CurrentTime);
    XSync (asDisplay (display), False);
}

void XTestPointer::press()
{
    if (! isAvailable())
        return;

    XTestFakeButtonEvent (asDisplay (display), 1, True, CurrentTime);
    XSync (asDisplay (display), False);
}

void XTestPointer::release()
{
    if (! isAvailable())
        return;

    XTestFakeButtonEvent (asDisplay (display), 1, False, CurrentTime);
    XSync (asDisplay (display), False);
}
} // namespace vk::test
