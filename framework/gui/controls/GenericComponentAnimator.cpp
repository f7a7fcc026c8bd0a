/*
 * Defaulted constructor and destructor; the member animator does all the work.
 */
#include "framework/gui/controls/GenericComponentAnimator.h"

namespace vk::pluginCore
{
GenericComponentAnimator::GenericComponentAnimator() = default;
GenericComponentAnimator::~GenericComponentAnimator() = default;
} // namespace vk::pluginCore
