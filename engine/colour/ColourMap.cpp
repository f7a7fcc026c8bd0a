#include "engine/colour/ColourMap.h"

#include "engine/colour/ColourMapTables.h"

namespace vk::nure
{
ColourMap::ColourMap (int index)
    : mapIndex (index),
      lookupTable (buildLookupTable (index))
{
}

juce::Array<juce::Colour> ColourMap::getColourTable (int index)
{
    auto table = ColourMapTables::getTable (index);

    if (table.empty())
        table = ColourMapTables::getTable (fallbackMapIndex);

    juce::Array<juce::Colour> colours;
    colours.ensureStorageAllocated ((int) table.size());

    for (auto argb : table)
        colours.add (juce::Colour (argb));

    return colours;
}

juce::ColourGradient ColourMap::createGradient (int index, juce::Point<float> start, juce::Point<float> end)
{
    const auto table = getColourTable (index);
    const auto n = table.size();
    jassert (n >= 2);

    juce::ColourGradient gradient (table.getFirst(), start, table.getLast(), end, false);

    // Single precision on purpose: the reciprocal first, then one multiplication per stop, so
    // stop i lands where every other user of these maps expects it. A product that rounds to
    // just above 1 is held at 1, which is where ColourGradient::addColour would put it anyway.
    const auto step = 1.0f / (float) (n - 1);

    for (int i = 0; i < n; ++i)
        gradient.addColour ((double) juce::jmin (1.0f, step * (float) i), table.getReference (i));

    return gradient;
}

juce::Array<juce::Colour> ColourMap::buildLookupTable (int index)
{
    auto table = getColourTable (index);

    if (table.size() == lookupTableSize)
        return table;

    const auto gradient = createGradient (index, { 0.0f, 0.0f }, { 1.0f, 0.0f });

    juce::PixelARGB pixels[lookupTableSize];
    gradient.createLookupTable (pixels, lookupTableSize);

    juce::Array<juce::Colour> colours;
    colours.ensureStorageAllocated (lookupTableSize);

    for (const auto& pixel : pixels)
        colours.add (juce::Colour (pixel));

    return colours;
}

} // namespace vk::nure
