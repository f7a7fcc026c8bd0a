#pragma once

#include "tests/framework/gui/X11TestWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore::test
{
/** A window on the desktop (under Xvfb in the test run) holding the components a
    test clicks on, placed away from the corner where other window tests open theirs.
    Without a window manager JUCE asks the X server for atoms that do not exist; the
    errors that causes are counted for the window's life instead of ending the process. */
class TestWindow : public juce::Component
{
    vk::test::x11::ErrorCounter windowManagerErrors;

public:
    explicit TestWindow (int width = 400, int height = 300)
    {
        setBounds (1300, 600, width, height);
        addToDesktop (0);
        setVisible (true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

/** Drives the desktop's main mouse through a window's peer, so events take the same
    road as real ones (hit testing, mouse listeners, click counting). The system
    pointer is moved along, because JUCE asks it where the mouse is; while a gesture
    runs the X server serves only this process, so window tests running in parallel
    cannot move the pointer in between.

    Message thread only; pump no messages while a gesture runs. */
class DesktopMouse
{
public:
    explicit DesktopMouse (juce::Component& window);
    ~DesktopMouse();

    /** Moves the pointer (no button) to a point of a component. */
    void moveTo (juce::Component& target, juce::Point<int> local);

    /** Presses at a point with the given button and keys (e.g. ctrl), optionally drags
        by an offset, then releases. Time passes before each click, keeping clicks apart. */
    void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonAndKeys,
                juce::Point<int> dragBy = {});

    /** Two clicks in quick succession at one point, without dragging. */
    void doubleClick (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonAndKeys);

    /** Moves the pointer out of every component of the window. */
    void leaveWindow();

private:
    void send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods);
    void sendAtPeer (juce::Point<float> positionInPeer, juce::ModifierKeys mods);

    juce::ComponentPeer& peer;
    juce::ModifierKeys keys;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace vk::pluginCore::test
