/*
 * A slider that drops secondary clicks, refuses typed text without a leading number, gives two-
 * and three-value styles a tooltip for the outer thumb nearest the pointer, strips the shadow from
 * its value popup unless keepPopupShadow is set, and reverses its length mapping when inverted is
 * true. The mouse overrides call juce::Slider directly and repeat the secondary-click test
 * themselves.
 */
#include "framework/gui/controls/ParameterSlider.h"

#include "framework/NumberText.h"

#include <cmath>

namespace vk::pluginCore
{
ParameterSlider::ParameterSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBoxPosition)
    : ComponentIgnoringRightButton (style, textBoxPosition)
{
}

ParameterSlider::~ParameterSlider() = default;

bool ParameterSlider::hasMultipleThumbs() const noexcept
{
    return isTwoValue() || isThreeValue();
}

std::optional<double> ParameterSlider::readTypedValue (const juce::String& text)
{
    // Text with no leading number yields nullopt rather than being passed to JUCE's parser.
    if (! NumberText::findLeadingNumber (text).has_value())
        return std::nullopt;

    return juce::Slider::getValueFromText (text);
}

double ParameterSlider::getValueFromText (const juce::String& text)
{
    // The value the text box compares the result with: the same value sets nothing, and the
    // box shows the value's text again.
    return readTypedValue (text).value_or ((double) getValueObject().getValue());
}

void ParameterSlider::mouseMove (const juce::MouseEvent& e)
{
    juce::Slider::mouseMove (e);

    if (isEnabled() && hasMultipleThumbs())
    {
        const auto thumb = getThumbUnderMouse (e);

        // The tooltip and repaint only change when the nearest thumb changes; for the middle thumb
        // (0) the tooltip is left as it was.
        if (thumb != thumbUnderMouse)
        {
            thumbUnderMouse = thumb;

            if (thumb == 1)
                setTooltip (minThumbTooltip);
            else if (thumb == 2)
                setTooltip (maxThumbTooltip);

            repaint();
        }
    }

    // Runs after the base handler, so a popup that handler has just opened also loses its shadow.
    removePopupShadow();
}

void ParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    if (isSecondaryClick (e))
        return;

    juce::Slider::mouseDown (e);
    removePopupShadow();
}

void ParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! isSecondaryClick (e))
        juce::Slider::mouseUp (e);
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isSecondaryClick (e))
        juce::Slider::mouseDoubleClick (e);
}

int ParameterSlider::getThumbUnderMouse (const juce::MouseEvent& e) const
{
    if (! hasMultipleThumbs())
        return 0;

    const auto style = getSliderStyle();
    const auto vertical = style == LinearVertical || style == LinearBarVertical
                          || style == TwoValueVertical || style == ThreeValueVertical;
    // Distances are measured along the slider's axis only.
    const auto p = vertical ? e.position.y : e.position.x;

    // The small offsets let the outer thumbs win when they sit on top of the middle one.
    const auto dMin = std::abs (getPositionOfValue (getMinValue()) - 0.1f - p);
    const auto dMax = std::abs (getPositionOfValue (getMaxValue()) + 0.1f - p);

    if (isTwoValue())
        return dMin >= dMax ? 2 : 1;

    const auto dMid = std::abs (getPositionOfValue (getValue()) - p);

    // With three values the min thumb wins ties against both others, and max wins a tie with the
    // middle (0).
    if (dMid >= dMin && dMax >= dMin)
        return 1;

    return dMid >= dMax ? 2 : 0;
}

void ParameterSlider::removePopupShadow()
{
    if (keepPopupShadow)
        return;

    if (auto* popup = getCurrentPopupDisplay())
        popup->setComponentEffect (nullptr);
}

double ParameterSlider::proportionOfLengthToValue (double proportion)
{
    // Both mappings flip the proportion, so converting there and back agrees: with inverted set,
    // proportion 0.25 is read as 0.75.
    return juce::Slider::proportionOfLengthToValue (inverted ? 1.0 - proportion : proportion);
}

double ParameterSlider::valueToProportionOfLength (double value)
{
    const auto proportion = juce::Slider::valueToProportionOfLength (value);
    return inverted ? 1.0 - proportion : proportion;
}
} // namespace vk::pluginCore
