/*
 * Gives AnimatedTextButton an out-of-line, defaulted destructor.
 */
#include "framework/gui/AnimatedTextButton.h"

namespace vk::pluginCore
{
AnimatedTextButton::~AnimatedTextButton() = default;
} // namespace vk::pluginCore
