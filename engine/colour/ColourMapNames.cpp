#include "engine/colour/ColourMapNames.h"

namespace vk::nure
{
juce::StringArray getColourMapNames()
{
    // The order is the parameter's choice order and the stored "preferedMap" index:
    // never reorder, only append.
    return { "gray", "cubehelix", "viridis", "plasma", "inferno", "magma", "cividis",
             "rocket", "mako", "turbo", "amber", "amethyst", "apple", "arctic",
             "bubblegum", "chroma", "cosmic", "dusk", "eclipse", "ember", "emerald",
             "fall", "flamingo", "freeze", "gem", "ghostlight", "gothic", "horizon",
             "jungle", "lavender", "lilac", "neon", "nuclear", "ocean", "pepper",
             "rainforest", "sapphire", "savanna", "sepia", "sunburst", "swamp", "torch",
             "toxic", "tree", "tropical", "voltage" };
}

} // namespace vk::nure
