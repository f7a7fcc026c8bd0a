#pragma once

#include "editor/look/PluginColourIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::nure
{
/** A rounded swatch showing one colour map as a left-to-right gradient (level 0 at the left),
    optionally with the map's name to its right. Its owners set the members directly: to show
    another map, set colourMapIndex and the label's text, then call updateGradient.

    It is buffered to an image, so the gradient is drawn again only when it changes, not on
    every repaint of the panel or popup menu around it.

    Message thread only.
*/
struct ColourMapPreviewComponent : public juce::Component
{
    enum ColourIds
    {
        backgroundColourId = PluginColourIds::colourMapPreviewBackground ///< used when the name is hidden
    };

    /** A preview of map initialIndex (an index outside 0..45 shows an empty name). */
    ColourMapPreviewComponent (int initialIndex, bool shouldShowName);
    ~ColourMapPreviewComponent() override;

    /** Rebuilds the gradient for colourMapIndex and repaints. */
    void updateGradient();

    void paint (juce::Graphics&) override;
    void resized() override;

    bool showName = false;
    int colourMapIndex = 0;
    juce::Label nameLabel;
    juce::FillType gradientFill;       ///< the gradient on the unit square, with its transform onto swatchArea
    juce::Rectangle<float> swatchArea; ///< empty until the first resize

private:
    void updateGradientTransform();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourMapPreviewComponent)
};
} // namespace vk::nure
