// Delivers mouse gestures to a window's peer while moving the real pointer along with them. Each
// gesture grabs the X server, updates the remembered keys and held buttons, and calls send. send
// moves the system pointer, drains the X server's own events for that move, then hands the event
// to the peer with currentModifiers set first. A running timestamp puts 10 ms between the events
// of a gesture and a second between gestures. The define makes the JUCE header declare
// juce::XWindowSystem and the Xlib calls used for the drain.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/support/x11/DesktopMouse.h"

#include "tests/support/x11/XServerGrab.h"

namespace vk::test
{
void movePointerWithoutItsEvents (juce::Point<int> screen)
{
    juce::Desktop::setMousePosition (screen);

    // Once the server has handled the move, the events it sent for it have arrived before its
    // answer to the sync: JUCE would handle them as a second delivery of the test's own event,
    // at a moment of their own (after whatever the test's event set off).
    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (auto* display = windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr)
    {
        // XSync waits until the server has handled the move, so every event it sent for it is
        // already queued when the drain starts.
        XSync (display, False);
        XEvent event;

        // Drops only motion, enter and leave events; any other queued event is left for JUCE.
        while (XCheckMaskEvent (display, PointerMotionMask | ButtonMotionMask | EnterWindowMask | LeaveWindowMask, &event))
        {
        }
    }
}

DesktopMouse::DesktopMouse (juce::Component& window) : peer (*window.getPeer()) {}

DesktopMouse::~DesktopMouse()
{
    // Clears the global key state, so that nothing after this object sees a button still held.
    juce::ModifierKeys::currentModifiers = {};
}

void DesktopMouse::moveTo (juce::Component& target, juce::Point<int> local)
{
    const XServerGrab grab;
    send (target, local, keys);
}

void DesktopMouse::click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonAndKeys,
                          juce::Point<int> dragBy)
{
    const XServerGrab grab;
    // A second after the last gesture, so two clicks are never counted as a double click.
    time += 1000;
    keys = buttonAndKeys.withoutMouseButtons();
    // A move without buttons first, so the press happens where the pointer already is.
    send (target, local, keys);
    send (target, local, buttonAndKeys);

    if (! dragBy.isOrigin())
    {
        // The drag goes in two steps: dragBy (41, 11) passes local + (20, 5), then ends at local +
        // (41, 11).
        send (target, local + dragBy / 2, buttonAndKeys);
        send (target, local + dragBy, buttonAndKeys);
    }

    // The release happens at the end of the drag, or at local when there was none.
    send (target, local + dragBy, keys);
    keys = {};
    juce::ModifierKeys::currentModifiers = {};
}

void DesktopMouse::doubleClick (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonAndKeys)
{
    const XServerGrab grab;
    time += 1000;
    keys = buttonAndKeys.withoutMouseButtons();
    send (target, local, keys);

    // Two press and release pairs only 10 ms apart, so the peer counts the second press as a
    // double click.
    for (int i = 0; i < 2; ++i)
    {
        send (target, local, buttonAndKeys);
        send (target, local, keys);
    }

    keys = {};
    juce::ModifierKeys::currentModifiers = {};
}

void DesktopMouse::press (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonAndKeys)
{
    const XServerGrab grab;
    time += 1000;
    keys = buttonAndKeys.withoutMouseButtons();
    // Remembered for dragTo, which sends with the button still down.
    held = buttonAndKeys;
    send (target, local, keys);
    send (target, local, buttonAndKeys);
}

void DesktopMouse::dragTo (juce::Component& target, juce::Point<int> local)
{
    const XServerGrab grab;
    send (target, local, held);
}

void DesktopMouse::release (juce::Component& target, juce::Point<int> local)
{
    const XServerGrab grab;
    send (target, local, keys);
    // Both are cleared, so a later moveTo sends no key or button.
    keys = held = {};
    juce::ModifierKeys::currentModifiers = {};
}

void DesktopMouse::leaveWindow()
{
    const XServerGrab grab;
    // Above and to the left of the peer's origin, so outside every component of the window.
    const juce::Point<float> outside { -50.0f, -50.0f };
    movePointerWithoutItsEvents (peer.localToGlobal (outside).roundToInt());
    // Sent with no button or key held.
    sendAtPeer (outside, {});
}

void DesktopMouse::send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
{
    // From target's coordinates to the screen, then to the peer's, so target may be any component
    // inside the peer's window.
    const auto screen = target.localPointToGlobal (local);
    movePointerWithoutItsEvents (screen);
    sendAtPeer (peer.globalToLocal (screen.toFloat()), mods);
}

void DesktopMouse::sendAtPeer (juce::Point<float> positionInPeer, juce::ModifierKeys mods)
{
    // As the X event handling does: the global key state first, then the event.
    juce::ModifierKeys::currentModifiers = mods;
    // 10 ms between the events of one gesture.
    time += 10;
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInPeer, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}
} // namespace vk::test
