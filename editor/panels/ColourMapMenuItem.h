#pragma once

#include "editor/panels/ColourMapPreviewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::nure
{
/** A popup-menu item showing one colour map's swatch with its name; a click on it chooses
    the item. Its size follows the editor that shows the menu.

    Message thread only.
*/
class ColourMapMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    explicit ColourMapMenuItem (int colourMapIndex);
    ~ColourMapMenuItem() override;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Height 50 design units scaled to the editor (truncated), width seven times that. */
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    ColourMapPreviewComponent preview;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourMapMenuItem)
};
} // namespace vk::nure
