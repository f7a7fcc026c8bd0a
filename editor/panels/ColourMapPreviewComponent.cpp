/*
 * Draws one colour map as a rounded gradient swatch, with an optional name label at the right. The
 * gradient is built on the unit square only when the map changes. resized only recomputes
 * swatchArea and re-targets the fill's transform, so resizing never rebuilds the gradient.
 */
#include "editor/panels/ColourMapPreviewComponent.h"

#include "engine/colour/ColourMap.h"
#include "framework/gui/look/DesignScale.h"

namespace vk::nure
{
ColourMapPreviewComponent::ColourMapPreviewComponent (int initialIndex, bool shouldShowName)
    : showName (shouldShowName),
      colourMapIndex (initialIndex),
      nameLabel (juce::String(), getColourMapNames()[initialIndex]), // empty outside the list
      gradientFill (juce::Colours::black)
{
    if (showName)
        addAndMakeVisible (nameLabel);

    setBufferedToImage (true);
    updateGradient();
}

ColourMapPreviewComponent::~ColourMapPreviewComponent() = default;

void ColourMapPreviewComponent::updateGradient()
{
    gradientFill = juce::FillType (ColourMap::createGradient (colourMapIndex, { 0.0f, 0.0f }, { 1.0f, 0.0f }));
    updateGradientTransform();
    repaint();
}

void ColourMapPreviewComponent::updateGradientTransform()
{
    // Maps the unit square onto the swatch.
    gradientFill.transform = juce::AffineTransform (swatchArea.getWidth(), 0.0f, swatchArea.getX(),
                                                    0.0f, swatchArea.getHeight(), swatchArea.getY());
}

void ColourMapPreviewComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    juce::Rectangle<int> area (0, 0, w, h);

    if (showName)
    {
        // The label takes the rightmost 45% of the width: at 334 wide it gets 150 pixels, starting
        // at x = 184.
        const auto labelWidth = juce::jmin (w, (int) ((float) w * 0.45f));
        nameLabel.setBounds (w - labelWidth, 0, labelWidth, h);

        const auto m = (int) ((float) h * 0.13333334f); // two fifteenths of the height
        // The swatch keeps a margin of two fifteenths of the height on every side: at height 44
        // the margin is 5, so the area is 174 by 34 at (5, 5).
        area = { m, m, juce::jmax (w - labelWidth - 2 * m, 0), juce::jmax (h - 2 * m, 0) };
    }

    const auto a = area.toFloat();
    // A further 2.5-pixel inset, clamped at zero so that a tiny component gives an empty swatch
    // rather than a negative one; the example above becomes 169 by 29 at (7.5, 7.5).
    swatchArea = { a.getX() + 2.5f, a.getY() + 2.5f, juce::jmax (a.getWidth() - 5.0f, 0.0f),
                   juce::jmax (a.getHeight() - 5.0f, 0.0f) };
    updateGradientTransform();
}

void ColourMapPreviewComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Inside a popup menu the preview blends with the menu.
    const auto background = findColour (showName ? (int) juce::PopupMenu::backgroundColourId : (int) backgroundColourId);
    const auto corner = vk::pluginCore::scaleForEditorWidth (*this, 10.0f);

    g.setColour (background);
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), corner);

    g.setFillType (gradientFill);
    g.fillRoundedRectangle (swatchArea, corner);
}
} // namespace vk::nure
