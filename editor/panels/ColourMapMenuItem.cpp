/*
 * Builds a popup-menu item whose whole area is a name-showing colour-map preview, and lays a faint
 * veil over it while the menu highlights it.
 */
#include "editor/panels/ColourMapMenuItem.h"

#include "framework/gui/look/DesignScale.h"

namespace vk::nure
{
ColourMapMenuItem::ColourMapMenuItem (int colourMapIndex)
    : juce::PopupMenu::CustomComponent (true),
      preview (colourMapIndex, true)
{
    addAndMakeVisible (preview);
}

ColourMapMenuItem::~ColourMapMenuItem() = default;

void ColourMapMenuItem::paintOverChildren (juce::Graphics& g)
{
    if (! isItemHighlighted())
        return;

    // A faint white veil over the highlighted item.
    const auto h = getHeight();
    g.setColour (juce::Colour (0x0dffffff));
    // The corner radius is 15% of the height, truncated to whole pixels: a 50-pixel item gets 7.5,
    // drawn as 7.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) h, (float) (int) ((float) h * 0.15f));
}

void ColourMapMenuItem::resized()
{
    preview.setBounds (getLocalBounds());
}

void ColourMapMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealHeight = (int) vk::pluginCore::scaleForEditorWidth (*this, 50.0f);
    idealWidth = 7 * idealHeight;
}
} // namespace vk::nure
