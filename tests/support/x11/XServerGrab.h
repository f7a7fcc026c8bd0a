#pragma once

namespace juce
{
class Component;
}

namespace vk::test
{
/** While it exists, the X server serves only this process (on JUCE's own connection, so JUCE's
    requests still go through): window tests running in parallel on the same display can then
    neither move the pointer nor take the keyboard focus in the middle of a gesture, or while a
    popup menu (which closes when another application is in front) is open. Hold it briefly:
    the other processes wait meanwhile. Nested grabs are released by the outermost one.
    Message thread. */
class XServerGrab
{
public:
    XServerGrab();
    ~XServerGrab();

    XServerGrab (const XServerGrab&) = delete;
    XServerGrab& operator= (const XServerGrab&) = delete;
};

/** Gives a window on the desktop the keyboard focus and runs the message loop (up to half a
    second) until this process is the foreground one; true when it is. A popup menu closes
    itself as soon as no window of its process is in front, so a test that opens one calls this
    first, under an XServerGrab that lasts as long as the menu is open. Message thread. */
bool bringToFront (juce::Component& window);
} // namespace vk::test
