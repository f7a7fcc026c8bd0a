#pragma once

#include "framework/gui/controls/AnimatedComponent.h"
#include "framework/gui/controls/ComponentIgnoringRightButton.h"

#include <optional>

namespace vk::pluginCore
{
/** The slider inside a PluginSliderControl: a juce::Slider that ignores right clicks
    and ctrl+alt clicks, knows which thumb of a two- or three-value slider the mouse
    is over, and draws its value pop-up without the bubble's drop shadow. Its
    animator stays unattached, so it never animates.

    Message thread only.
*/
class ParameterSlider : public ComponentIgnoringRightButton<AnimatedComponent<juce::Slider>>
{
public:
    ParameterSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBoxPosition);
    ~ParameterSlider() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    /** The value typed text gives, as the slider's text function reads it; nothing when the
        text does not start with a number (NumberText::findLeadingNumber), so that such text
        ("abc", "--60", "nan", an empty field) leaves the value as it was instead of setting
        what the text function makes of it. The slider's fields take numbers only. */
    std::optional<double> readTypedValue (const juce::String& text);

    /** For the slider's text box: readTypedValue, else the value the box shows now. */
    double getValueFromText (const juce::String& text) override;

    /** The thumb nearest the event: 1 minimum, 2 maximum, 0 the middle (value) thumb,
        and always 0 for a slider with one value. */
    int getThumbUnderMouse (const juce::MouseEvent& e) const;

    /** The thumb the mouse was last seen over (see getThumbUnderMouse). */
    int getLastThumbUnderMouse() const noexcept { return thumbUnderMouse; }

private:
    bool hasMultipleThumbs() const noexcept;
    void removePopupShadow();

    int thumbUnderMouse = 0;
    juce::String minThumbTooltip, maxThumbTooltip;
    bool keepPopupShadow = false;
    bool inverted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
} // namespace vk::pluginCore
