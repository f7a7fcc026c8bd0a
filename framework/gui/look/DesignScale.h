#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** Sizes in the plug-in windows are drawn up on fixed design canvases and scaled
    to the window the user actually has: the editor canvas is 1818 x 1000 (so the
    editor keeps an aspect ratio of 1.818), a settings panel's canvas 402 x 1000.

    All functions here run on the message thread (they read component sizes).
*/
namespace DesignScale
{
constexpr int editorDesignWidth = 1818;
constexpr int editorDesignHeight = 1000;
constexpr double editorAspectRatio = 1.818;
constexpr int panelDesignWidth = 402;
constexpr int panelDesignHeight = 1000;
constexpr float designMenuItemHeight = 46.0f;
} // namespace DesignScale

/** The editor (nearest juce::AudioProcessorEditor) above c, starting at c's parent; null when
    c is not inside one. */
const juce::AudioProcessorEditor* findEnclosingEditor (const juce::Component& c);

/** A design value on the 1818-wide editor canvas, scaled to the width of the editor that holds c.
    Outside any editor the value is returned unchanged. */
float scaleForEditorWidth (const juce::Component& c, float designValue);

/** Like scaleForEditorWidth when horizontal; otherwise the value follows the editor's height
    (design height 1000). Outside any editor the value is returned unchanged. */
float scaleForEditorSize (const juce::Component& c, float designValue, bool horizontal);

/** The font height of c from its StyleIDs::fontCategory (size class, default
    FontCategory::standard) and StyleIDs::fontScale (default 1) properties: 55, 40, 33, 33, 25
    for classes 0 to 4, 36 for any other, scaled to the editor. */
float getScaledFontHeight (const juce::Component& c);

/** The design popup-menu item height 46, scaled by the editor's diagonal; 46 outside any editor. */
float getScaledMenuItemHeight (const juce::Component& c);

/** A rectangle on reference's 402 x 1000 design grid, in the coordinates of child's parent:
    x and y floored, width and height rounded (halves to even). Empty when child has no parent. */
juce::Rectangle<int> getBoundsInDesignUnits (const juce::Component& child, const juce::Component& reference,
                                             juce::Rectangle<int> designRect);
void setBoundsInDesignUnits (juce::Component& child, const juce::Component& reference, juce::Rectangle<int> designRect);

/** The same pair on reference's 1818 x 1000 editor grid. */
juce::Rectangle<int> getBoundsInEditorDesignUnits (const juce::Component& child, const juce::Component& reference,
                                                   juce::Rectangle<int> designRect);
void setBoundsInEditorDesignUnits (juce::Component& child, const juce::Component& reference,
                                   juce::Rectangle<int> designRect);

/** Gives a drawable button its images from two outlines: normal = off path in offColour,
    over = off path in offOverColour, normal-on = on path in onColour, over-on = on path in
    onOverColour. While pressed, a button that flips at the press (triggered on mouse-down and
    toggling) shows its off look; any other previews its on look. Callers showing one shape in
    both states pass the same path twice. */
void setButtonPathImages (juce::DrawableButton& button, const juce::Path& offPath, juce::Colour offColour,
                          const juce::Path& onPath, juce::Colour onColour, juce::Colour offOverColour,
                          juce::Colour onOverColour);
} // namespace vk::pluginCore
