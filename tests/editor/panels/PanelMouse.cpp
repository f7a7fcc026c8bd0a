// Sends synthetic mouse events to one window's peer while moving the system pointer to match, with
// juce_gui_basics built to expose its X11 declarations for the server grab. Each public call holds
// a ServerGrab for its whole length, then goes through send, which turns a target-local point into
// screen and peer coordinates, and sendAtPeer, which sets JUCE's global modifiers and passes one
// event to the peer. All calls share one event clock, and calls that end with the button up clear
// the global modifiers afterwards.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/editor/panels/PanelMouse.h"

namespace vk::nure::test
{
namespace
{
/** Holds the X server for this process alone, on JUCE's own connection (so JUCE's requests
    still go through) for as long as it lives. */
struct ServerGrab
{
    ServerGrab()
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        // Without X11 the display stays null, and neither the grab nor the ungrab happens.
        display = windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
        if (display != nullptr)
            XGrabServer (display);
    }

    ~ServerGrab()
    {
        if (display != nullptr)
        {
            XUngrabServer (display);
            // Xlib buffers requests, so the flush makes the ungrab leave at once rather than keep
            // other clients blocked until a later flush.
            XFlush (display);
        }
    }

    // A copy would ungrab the server a second time.
    ServerGrab (const ServerGrab&) = delete;
    ServerGrab& operator= (const ServerGrab&) = delete;

    ::Display* display = nullptr;
};
} // namespace

PanelMouse::PanelMouse (juce::Component& window) : peer (*window.getPeer()) {}

PanelMouse::~PanelMouse()
{
    // Clears the modifiers so that no later code sees a button still held from the last press.
    juce::ModifierKeys::currentModifiers = {};
}

void PanelMouse::moveTo (juce::Component& target, juce::Point<int> local)
{
    const ServerGrab grab;
    send (target, local, {});
}

void PanelMouse::press (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonAndKeys)
{
    const ServerGrab grab;
    time += 1000;
    // An event with the keys but no button comes first, so the event that follows changes only the
    // button state at a point the mouse is already over.
    send (target, local, buttonAndKeys.withoutMouseButtons());
    send (target, local, buttonAndKeys);
}

void PanelMouse::release (juce::Component& target, juce::Point<int> local)
{
    const ServerGrab grab;
    send (target, local, {});
    juce::ModifierKeys::currentModifiers = {};
}

void PanelMouse::click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys buttonAndKeys)
{
    const ServerGrab grab;
    time += 1000;
    send (target, local, buttonAndKeys.withoutMouseButtons());
    send (target, local, buttonAndKeys);
    send (target, local, {});
    juce::ModifierKeys::currentModifiers = {};
}

void PanelMouse::leaveWindow()
{
    const ServerGrab grab;
    // This point in peer coordinates lies above and left of the window's top-left corner.
    const juce::Point<float> outside { -50.0f, -50.0f };
    juce::Desktop::setMousePosition (peer.localToGlobal (outside).roundToInt());
    sendAtPeer (outside, {});
}

void PanelMouse::send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
{
    // For example, with target at (100, 20) in a window at screen (0, 0), local (5, 5) becomes
    // screen (105, 25) and then peer (105, 25).
    const auto screen = target.localPointToGlobal (local);
    juce::Desktop::setMousePosition (screen);
    sendAtPeer (peer.globalToLocal (screen.toFloat()), mods);
}

void PanelMouse::sendAtPeer (juce::Point<float> positionInPeer, juce::ModifierKeys mods)
{
    // As the X event handling does: the global key state first, then the event.
    juce::ModifierKeys::currentModifiers = mods;
    // Each event is stamped 10 ms after the one before it.
    time += 10;
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInPeer, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}
} // namespace vk::nure::test
