#pragma once

namespace vk::test
{
/** While it exists, X errors are ignored instead of ending the process (Xlib's default; JUCE
    installs no handler outside a standalone application). Without a window manager, as under
    Xvfb, JUCE itself causes a few when it shows a window (it sets properties with
    window-manager atoms that do not exist then). Message thread. */
class XErrorGuard
{
public:
    XErrorGuard();
    ~XErrorGuard();

    XErrorGuard (const XErrorGuard&) = delete;
    XErrorGuard& operator= (const XErrorGuard&) = delete;

private:
    void* previousHandler = nullptr;
};
} // namespace vk::test
