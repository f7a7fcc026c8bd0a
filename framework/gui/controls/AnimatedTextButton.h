#pragma once

#include "framework/gui/controls/AnimatedComponent.h"
#include "framework/gui/controls/ComponentIgnoringRightButton.h"

namespace vk::pluginCore
{
/** A text button that ignores right clicks and ctrl+alt clicks and carries a mouse
    animator (attach it with getAnimator().setComponent (&button)).

    Message thread only.
*/
class AnimatedTextButton : public AnimatedComponent<ComponentIgnoringRightButton<juce::TextButton>>
{
public:
    using AnimatedComponent::AnimatedComponent;
    ~AnimatedTextButton() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedTextButton)
};
} // namespace vk::pluginCore
