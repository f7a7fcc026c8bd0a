#pragma once

#include "framework/gui/controls/ComponentMouseAnimator.h"

namespace vk::pluginCore
{
/** Gives a component its own mouse animator. Nothing is attached by default: the
    owner calls getAnimator().setComponent with the component it wants animated.

    Message thread only.
*/
class GenericComponentAnimator
{
public:
    GenericComponentAnimator();
    ~GenericComponentAnimator();

    ComponentMouseAnimator& getAnimator() noexcept { return animator; }
    const ComponentMouseAnimator& getAnimator() const noexcept { return animator; }

private:
    ComponentMouseAnimator animator;

    JUCE_DECLARE_NON_COPYABLE (GenericComponentAnimator)
};
} // namespace vk::pluginCore
