#pragma once

#include <juce_core/juce_core.h>

namespace vk::nure
{
/** Position of a colour map in the list of getColourMapNames(), 0 to 45. Values outside that
    range can reach the engine from hosts and old settings; every user copes with them. */
using ColourMapIndex = int;

/** Number of built-in colour maps. */
inline constexpr int numColourMaps = 46;

/** Returns the names of the built-in colour maps in index order, a new array on every call.
    Any thread. */
juce::StringArray getColourMapNames();

} // namespace vk::nure
