#pragma once

#include "tests/support/x11/SizeHints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vk::test::x11
{
/** Window-system actions for the window tests, done the way a host or a window manager
    would do them, on JUCE's own X11 connection (so they are ordered with JUCE's requests).
    Message thread only. Windows are X11 window ids. */

/** JUCE has an X11 display to work on. */
bool isAvailable();

/** Waits until the X server has handled every request sent so far. */
void sync();

/** The native window of the component's peer; 0 without one. */
unsigned long nativeWindowOf (const juce::Component& c);

/** A bare top-level window (no JUCE peer), mapped, as a host's window. */
unsigned long createBareWindow (juce::Rectangle<int> bounds);
/** A bare window inside another (bounds relative to it), mapped, as a host's widget. */
unsigned long createChildWindow (unsigned long parent, juce::Rectangle<int> bounds);
void destroyWindow (unsigned long window);

/** Destroys a window on an X connection of its own, as a host destroys its windows on its own
    connection: the X server has handled it when this returns; JUCE's connection hears of it
    only when it next reads from the server. */
void destroyWindowElsewhere (unsigned long window);

/** While it exists, the window is destroyed elsewhere (destroyWindowElsewhere) right after JUCE's
    X11 functions first answer a question about its attributes: the host takes the window away
    between a first look at it and the requests that follow that look. One at a time. */
class DestroyAfterFirstLook
{
public:
    explicit DestroyAfterFirstLook (unsigned long window);
    ~DestroyAfterFirstLook();

    /** The window was looked at, and destroyed. */
    bool hasDestroyed() const;

private:
    JUCE_DECLARE_NON_COPYABLE (DestroyAfterFirstLook)
};

void moveWindow (unsigned long window, int x, int y);
/** Resizes a window behind JUCE's back, as a host resizes the window it embeds. */
void resizeWindow (unsigned long window, int width, int height);
/** Resizes a window on an X connection of its own, as a host resizes the window it embeds on
    its own connection: the X server has handled it when this returns and sends JUCE's
    connection the configure event; JUCE reads it when it next reads from the server. */
void resizeWindowElsewhere (unsigned long window, int width, int height);

/** The colour the X server shows at a point of a window now (whatever JUCE has painted). */
juce::Colour pixelAt (unsigned long window, int x, int y);
void mapWindow (unsigned long window);
void unmapWindow (unsigned long window);

/** What a window manager does to minimise a window: WM_STATE becomes IconicState and the
    window is unmapped; restoreFromIconic undoes both. */
void iconify (unsigned long window);
void restoreFromIconic (unsigned long window);

/** The sizes a window's WM_NORMAL_HINTS offer whoever embeds or manages it. */
SizeHints readSizeHints (unsigned long window);

/** Sets the window's _NET_WM_PID. */
void setProcessId (unsigned long window, long pid);

/** Sets the root window's _NET_ACTIVE_WINDOW (0 writes None); deleteActiveWindow removes it. */
void setActiveWindow (unsigned long window);
void deleteActiveWindow();

/** A JUCE component in a native window of its own, shown: on the desktop, or embedded in
    a host's native window when a parent is given (bounds are then relative to it). */
class DesktopWindow : public juce::Component
{
public:
    explicit DesktopWindow (juce::Rectangle<int> bounds, unsigned long parentWindow = 0)
    {
        setBounds (bounds);
        addToDesktop (0, parentWindow != 0 ? reinterpret_cast<void*> ((juce::pointer_sized_uint) parentWindow)
                                           : nullptr);
        setVisible (true);
        sync();
    }

    unsigned long native() const { return nativeWindowOf (*this); }
};

/** While it exists, X errors that reach the process's error handler are counted instead of
    ending the process (Xlib's default; JUCE installs no handler outside a standalone app).
    Without a window manager JUCE itself causes some (it asks for window-manager atoms such
    as WM_STATE that do not exist then, e.g. in Component::isShowing), so window tests need
    one; tests also use it to see that the code under test caught its own errors. */
class ErrorCounter
{
public:
    ErrorCounter();
    ~ErrorCounter();

    int count() const;

private:
    JUCE_DECLARE_NON_COPYABLE (ErrorCounter)
};

/** For a test that changes the root window's _NET_ACTIVE_WINDOW. Window tests of other
    processes may run at the same time on the same X server, and some of them watch the
    foreground window: this grabs the server, so that no other client sees the change, and
    puts the property back as it was before letting go. Keep its life short and pump no
    messages meanwhile: every other client waits. */
class ActiveWindowScope
{
public:
    ActiveWindowScope();
    ~ActiveWindowScope();

private:
    std::optional<unsigned long> saved;
    JUCE_DECLARE_NON_COPYABLE (ActiveWindowScope)
};
} // namespace vk::test::x11
