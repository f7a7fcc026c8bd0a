#pragma once

#include "tests/support/x11/SizeHints.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace vk::test
{
/** Another program's windows on the test's X display, seen and handled from outside as a user
    and the window manager do: a program's top-level window found by its process id
    (_NET_WM_PID), the window a host embeds for a plug-in found inside it, where windows lie on
    the screen, and new sizes asked of the window manager, which applies the program's own
    limits as it does for a user's drag.

    Window ids are X window ids. No Xlib header leaks from here. Its own connection to
    $DISPLAY; one thread at a time.
*/
class ForeignWindows
{
public:
    using WindowId = unsigned long;

    ForeignWindows();
    ~ForeignWindows();

    bool isConnected() const noexcept { return display != nullptr; }

    /** True when a window manager runs on the display (_NET_SUPPORTING_WM_CHECK on the root,
        naming a window that names itself). */
    bool hasWindowManager();

    /** The mapped top-level window of a process (below the root or a window manager's
        frame), or 0. */
    WindowId findWindowOfProcess (pid_t pid);

    /** Every mapped top-level window of a process (its main window and the dialogs it opens),
        found as findWindowOfProcess finds one; empty when there is none. */
    std::vector<WindowId> findWindowsOfProcess (pid_t pid);

    /** True when the X input focus (where the server sends the keyboard's keys) is on the
        window or on a window inside it. */
    bool hasInputFocus (WindowId window);

    /** The largest mapped window inside window that has no children of its own (the plug-in's
        window that a host embeds), or 0. */
    WindowId findLargestLeaf (WindowId window);

    /** A window's area on the screen (root coordinates); empty when it does not exist. */
    juce::Rectangle<int> getScreenBounds (WindowId window);

    /** A window's WM_NORMAL_HINTS: what whoever embeds or manages the window reads of its limits. */
    x11::SizeHints getSizeHints (WindowId window);

    /** A window's WM_NORMAL_HINTS as text (minimum, maximum and base size, "-" where one is not
        given): what whoever embeds or manages the window reads of its limits. */
    std::string describeSizeHints (WindowId window);

    /** From now on, each size the window takes (its configure events) is kept, in order. */
    void watchSizes (WindowId window);

    /** The sizes the watched window took since the last call (each change of size once), as
        "WxH" texts; empty when it kept its size. */
    std::vector<std::string> takeSizeChanges();

    /** Asks the window manager to place a top-level window at the top left of the screen with
        this size (a ConfigureRequest, as a user's resize ends up). */
    void requestBounds (WindowId window, juce::Rectangle<int> bounds);

private:
    void* display = nullptr;
    WindowId watched = 0;
    juce::Rectangle<int> lastWatchedSize;

    JUCE_DECLARE_NON_COPYABLE (ForeignWindows)
};
} // namespace vk::test
