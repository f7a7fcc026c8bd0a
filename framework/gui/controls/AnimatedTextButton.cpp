/*
 * Out-of-line, defaulted destructor for the animated, right-click-ignoring text button.
 */
#include "framework/gui/controls/AnimatedTextButton.h"

namespace vk::pluginCore
{
AnimatedTextButton::~AnimatedTextButton() = default;
} // namespace vk::pluginCore
