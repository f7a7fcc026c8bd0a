#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace vk::pluginCore
{
/** Approximate equality with the semantics of current JUCE releases (the JUCE
    in use here compares differently): equal when the difference is at most
    the smallest normal value or at most epsilon times the larger magnitude;
    non-finite values compare exactly. */
template <typename Type>
bool approximatelyEqual (Type a, Type b) noexcept
{
    static_assert (std::is_floating_point_v<Type>);

    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<Type>::min()
           || diff <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace vk::pluginCore
