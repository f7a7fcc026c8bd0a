// Nested XServerGrab objects share a single server grab on JUCE's connection. depth counts live
// objects, so only the first grabs and the last releases; the release is flushed so the server
// sees it at once. bringToFront asks the peer for focus, then pumps messages until JUCE reports
// the process in the foreground, with 500 as the limit.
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

bool bringToFront (juce::Component& window)
{
    if (auto* peer = window.getPeer())
        peer->grabFocus();

    return pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 500);
}
} // namespace vk::test
