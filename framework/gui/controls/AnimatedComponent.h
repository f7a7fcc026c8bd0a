#pragma once

#include "framework/gui/controls/GenericComponentAnimator.h"

#include <utility>

namespace vk::pluginCore
{
/** A ComponentType that carries its own mouse animator (not attached: the owner
    calls getAnimator().setComponent (this) when it wants the animation).

    The animator is the later base, so it is destroyed before the component part
    and never watches a half-destroyed component.

    Message thread only.
*/
template <typename ComponentType>
class AnimatedComponent : public ComponentType,
                          public GenericComponentAnimator
{
public:
    template <typename... Args>
    explicit AnimatedComponent (Args&&... args)
        : ComponentType (std::forward<Args> (args)...)
    {
    }
};
} // namespace vk::pluginCore
