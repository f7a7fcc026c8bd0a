#pragma once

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
} // namespace vk::test
