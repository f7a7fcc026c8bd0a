#include "framework/gui/presets/PresetsBarIcons.h"

namespace vk::pluginCore
{
juce::Path createCrossIcon()
{
    // A plus sign traced as one outline (so no winding rule can open its middle), turned by
    // 45 degrees, with its arm ends softened.
    constexpr float halfWidth = 6.0f, reach = 50.0f;
    const juce::Point<float> corners[] = {
        { -halfWidth, -reach },
        { halfWidth, -reach },
        { halfWidth, -halfWidth },
        { reach, -halfWidth },
        { reach, halfWidth },
        { halfWidth, halfWidth },
        { halfWidth, reach },
        { -halfWidth, reach },
        { -halfWidth, halfWidth },
        { -reach, halfWidth },
        { -reach, -halfWidth },
        { -halfWidth, -halfWidth },
    };

    juce::Path plus;
    plus.startNewSubPath (corners[0]);
    for (size_t i = 1; i < std::size (corners); ++i)
        plus.lineTo (corners[i]);
    plus.closeSubPath();

    plus.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 0.25f));
    return plus.createPathWithRoundedCorners (2.0f);
}
} // namespace vk::pluginCore
