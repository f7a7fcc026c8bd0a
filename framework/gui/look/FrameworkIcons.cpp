#include "framework/gui/look/FrameworkIcons.h"

#include <cmath>

namespace vk::pluginCore
{
juce::Path createGearIcon()
{
    // A wheel of eight trapezoid teeth around the origin, traced clockwise, with a hole traced
    // the other way so that the non-zero rule leaves it open.
    constexpr int numTeeth = 8;
    constexpr float tipRadius = 50.0f, rootRadius = 37.0f, holeRadius = 19.0f;
    constexpr float tipHalfWidth = 7.0f, rootHalfWidth = 10.0f;
    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto pitch = twoPi / (float) numTeeth;
    const auto tipHalfAngle = std::asin (tipHalfWidth / tipRadius);
    const auto rootHalfAngle = std::asin (rootHalfWidth / rootRadius);

    const auto at = [] (float radius, float angle) { return juce::Point<float> {}.getPointOnCircumference (radius, angle); };

    juce::Path wheel;

    for (int i = 0; i < numTeeth; ++i)
    {
        const auto centre = (float) i * pitch;

        if (i == 0)
            wheel.startNewSubPath (at (rootRadius, centre - rootHalfAngle));
        else
            wheel.lineTo (at (rootRadius, centre - rootHalfAngle));

        wheel.lineTo (at (tipRadius, centre - tipHalfAngle));
        wheel.lineTo (at (tipRadius, centre + tipHalfAngle));
        wheel.lineTo (at (rootRadius, centre + rootHalfAngle));

        // The root between this tooth and the next.
        wheel.addCentredArc (0.0f, 0.0f, rootRadius, rootRadius, 0.0f, centre + rootHalfAngle,
                             centre + pitch - rootHalfAngle, false);
    }

    wheel.closeSubPath();
    wheel = wheel.createPathWithRoundedCorners (2.0f);

    wheel.addCentredArc (0.0f, 0.0f, holeRadius, holeRadius, 0.0f, twoPi, 0.0f, true);
    wheel.closeSubPath();
    return wheel;
}

juce::Path createArrowIcon()
{
    // A chevron pointing right: two arms of one weight meeting in a mitred tip.
    juce::Path centreLine;
    centreLine.startNewSubPath (0.0f, 0.0f);
    centreLine.lineTo (40.0f, 50.0f);
    centreLine.lineTo (0.0f, 100.0f);

    juce::Path arrow;
    juce::PathStrokeType (10.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (arrow, centreLine);
    return arrow.createPathWithRoundedCorners (1.5f);
}
} // namespace vk::pluginCore
