#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace vk::pluginCore
{
/** A component of type ComponentType that never acts on a secondary click.

    A press with the right button, or with ctrl and alt held together, is left to
    the host or to an enclosing context menu: mouseDown, mouseUp and
    mouseDoubleClick drop such events before ComponentType sees them, so a value
    can never change by accident. Shift, or ctrl or alt alone, pass through, and
    every other mouse event (enter, exit, move, drag, wheel) is untouched.

    Message thread only, like every component.
*/
template <typename ComponentType>
class ComponentIgnoringRightButton : public ComponentType
{
public:
    template <typename... Args>
    explicit ComponentIgnoringRightButton (Args&&... args)
        : ComponentType (std::forward<Args> (args)...)
    {
    }

    /** True for the clicks this component drops: right button, or ctrl and alt together. */
    static bool isSecondaryClick (const juce::MouseEvent& e) noexcept
    {
        return e.mods.isRightButtonDown() || (e.mods.isCtrlDown() && e.mods.isAltDown());
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isSecondaryClick (e))
            ComponentType::mouseDown (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! isSecondaryClick (e))
            ComponentType::mouseUp (e);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! isSecondaryClick (e))
            ComponentType::mouseDoubleClick (e);
    }
};
} // namespace vk::pluginCore
