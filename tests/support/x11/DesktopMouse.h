#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::test
{
/** Moves the system pointer to a point of the screen for a test that delivers the mouse's events
    itself, through a window's peer: the X server's own answer to the move (motion, enter and
    leave events for the windows under the pointer) is taken out of the queue before JUCE handles
    it, so that the test's event is the only one of that move. Message thread only. */
void movePointerWithoutItsEvents (juce::Point<int> screen);

/** Drives the desktop's main mouse through the peer of a window on the desktop (under Xvfb in
    the test run), so events take the road real ones take: hit testing, mouse listeners, click
    counting, the button state machine. The system pointer is moved along, because JUCE asks it
    where the mouse is (without the X server's own events for that move:
    movePointerWithoutItsEvents); each call holds the X server for this process alone (XServerGrab), so
    window tests running in parallel cannot move the pointer in between.

    Message thread only; pump no messages while a gesture runs. */
class DesktopMouse
{
public:
    /** window must be on the desktop (it has a peer). */
    explicit DesktopMouse (juce::Component& window);
    ~DesktopMouse();

    /** Moves the pointer (no button held) to a point of target. */
    void moveTo (juce::Component& target, juce::Point<int> local);

    /** Presses at a point with the given button and keys (e.g. ctrl), optionally drags by an
        offset, then releases. Clicks are a second apart, so two never make a double click. */
    void click (juce::Component& target, juce::Point<int> local,
                juce::ModifierKeys buttonAndKeys = juce::ModifierKeys::leftButtonModifier, juce::Point<int> dragBy = {});

    /** Two clicks in quick succession at one point, without dragging. */
    void doubleClick (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonAndKeys);

    /** Moves there and presses the button (with any keys), without releasing. */
    void press (juce::Component& target, juce::Point<int> local,
                juce::ModifierKeys buttonAndKeys = juce::ModifierKeys::leftButtonModifier);

    /** With the button press() pressed still held, moves the pointer to a point of target. */
    void dragTo (juce::Component& target, juce::Point<int> local);

    /** Releases every button at a point of target. */
    void release (juce::Component& target, juce::Point<int> local);

    /** Moves the pointer out of every component of the window. */
    void leaveWindow();

private:
    void send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods);
    void sendAtPeer (juce::Point<float> positionInPeer, juce::ModifierKeys mods);

    juce::ComponentPeer& peer;
    juce::ModifierKeys keys, held;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace vk::test
