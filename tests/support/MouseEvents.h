#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::test
{
/** A mouse event on component c at pos (c's coordinates), as JUCE would deliver it to c's
    handlers. Message thread. */
inline juce::MouseEvent makeMouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                        bool wasDragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, pos, now, 1, wasDragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys shiftLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
} // namespace vk::test
