#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::nure::test
{
/** Drives the desktop's main mouse through the peer of a window on the desktop (under Xvfb in
    the test run), so events take the road real ones take: hit testing, mouse listeners, the
    button state machine. The system pointer moves along, since JUCE asks it where the mouse is;
    each call holds the X server for this process alone, so window tests running in parallel
    cannot move the pointer in between.

    Message thread only. */
class PanelMouse
{
public:
    /** window must be on the desktop (it has a peer). */
    explicit PanelMouse (juce::Component& window);
    ~PanelMouse();

    /** Moves the pointer (no button held) to a point of target. */
    void moveTo (juce::Component& target, juce::Point<int> local);

    /** Moves there and presses the button (with any keys in buttonAndKeys), without releasing. */
    void press (juce::Component& target, juce::Point<int> local,
                juce::ModifierKeys buttonAndKeys = juce::ModifierKeys::leftButtonModifier);

    /** Releases every button at a point of target. */
    void release (juce::Component& target, juce::Point<int> local);

    /** press and release at one point in one go. Clicks are a second apart, so two never make
        a double click. */
    void click (juce::Component& target, juce::Point<int> local,
                juce::ModifierKeys buttonAndKeys = juce::ModifierKeys::leftButtonModifier);

    /** Moves the pointer away from every component of the window. */
    void leaveWindow();

private:
    void send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods);
    void sendAtPeer (juce::Point<float> positionInPeer, juce::ModifierKeys mods);

    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace vk::nure::test
