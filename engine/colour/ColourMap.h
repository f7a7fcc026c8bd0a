#pragma once

#include "engine/colour/ColourMapNames.h"

#include <juce_graphics/juce_graphics.h>

namespace vk::nure
{
/** A 256-entry lookup table that turns a normalised level into a colour of one built-in map.

    Immutable once constructed: any thread holding a std::shared_ptr to it may read it without a
    lock. Level v > 0 takes entry juce::roundToInt (255 * jmin (v, 1)).
*/
class ColourMap
{
public:
    /** Builds the lookup table of map mapIndex. Indices outside 0..45 get the "magma" colours but
        keep their own mapIndex. Any thread (normally the message thread). */
    explicit ColourMap (int mapIndex);

    /** Returns a copy of the static table of map mapIndex: 10 entries for indices 1 to 8, 2560 for
        index 0 and 256 for indices 9 to 45; the "magma" table for any other index. Any thread. */
    static juce::Array<juce::Colour> getColourTable (int mapIndex);

    /** Returns a linear gradient from start to end that runs through every entry of the map's
        table at evenly spaced proportions. Any thread. */
    static juce::ColourGradient createGradient (int mapIndex, juce::Point<float> start, juce::Point<float> end);

    /** The index this map was made for, exactly as passed to the constructor. */
    const int mapIndex;

    /** 256 colours, entry 0 for level 0, entry 255 for level 1. */
    const juce::Array<juce::Colour> lookupTable;

    static constexpr int lookupTableSize = 256;

    /** Index used for every mapIndex outside the built-in range ("magma"). */
    static constexpr int fallbackMapIndex = 5;

private:
    static juce::Array<juce::Colour> buildLookupTable (int mapIndex);

    JUCE_LEAK_DETECTOR (ColourMap)
};

} // namespace vk::nure
