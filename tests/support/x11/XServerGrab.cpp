#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/support/x11/XServerGrab.h"

#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::test
{
namespace
{
int depth = 0;

::Display* getDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
}
} // namespace

XServerGrab::XServerGrab()
{
    if (depth++ == 0)
        if (auto* display = getDisplay())
            XGrabServer (display);
}

XServerGrab::~XServerGrab()
{
    if (--depth == 0)
        if (auto* display = getDisplay())
        {
            XUngrabServer (display);
            XFlush (display);
        }
}

bool handleEventsSentSoFar()
{
    auto* display = getDisplay();
    if (display == nullptr)
        return true;

    // Every event sent before the server's reply is then in Xlib's queue, which JUCE empties.
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }

    return pumpMessagesUntil (
        [display] {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            return XEventsQueued (display, QueuedAlready) == 0;
        },
        1000);
}

bool bringToFront (juce::Component& window)
{
    if (auto* peer = window.getPeer())
        peer->grabFocus();

    return pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 500);
}
} // namespace vk::test
