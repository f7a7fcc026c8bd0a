#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** The component properties (juce::Component::getProperties) by which a component asks the
    look-and-feel and the design-scale font rule for a variant of its look. A property that is
    absent reads as the default noted here. Set and read on the message thread.
*/
namespace StyleIDs
{
/** int, default FontCategory::standard: the font-size class of the component's text. */
inline const juce::Identifier fontCategory { "cat" };

/** double: a factor on the font height. For getScaledFontHeight the default is 1; the framework
    label font uses it only when it is above 0. */
inline const juce::Identifier fontScale { "fontScale" };

/** int, default -1: the largest number of columns of a combo box's popup menu (0 or below:
    JUCE's own limit). */
inline const juce::Identifier menuColumns { "numCol" };

/** bool, default false: a slider drawn as a rounded value bar with its value text inside; found
    on the slider or on its direct parent. */
inline const juce::Identifier buttonSlider { "buttonSlider" };

/** bool, default false: the value bar of a button slider fills from the right. */
inline const juce::Identifier reversed { "reversed" };

/** bool, default false: a drawable button painted on a rounded background that brightens while
    pressed. */
inline const juce::Identifier background { "bg" };

/** bool, default false: a drawable button painted without the drop shadow under its image. */
inline const juce::Identifier noShadows { "noShadows" };

/** string, default empty: the justification of a slider's text box for the styles other than
    the horizontal linear ones: "left", "right", anything else centred. */
inline const juce::Identifier justification { "justification" };

// Hooks of the framework look-and-feel that no component of this plug-in sets.

/** bool, default false: a label in the semi-bold face. */
inline const juce::Identifier bold { "bold" };

/** bool, default false: a label inside a slider sized by its width instead of its height. */
inline const juce::Identifier vertical { "vertical" };

/** bool, default false: a file list or tree that draws no folder or file icons. */
inline const juce::Identifier noFolderIcon { "noFolderIcon" };
} // namespace StyleIDs

/** The values of StyleIDs::fontCategory, with the text height each stands for on the 1818-wide
    editor canvas (getScaledFontHeight). Any other value gets 36. */
namespace FontCategory
{
enum : int
{
    title = 0,         ///< 55: a panel's title
    sectionHeader = 1, ///< 40: a panel's section headers
    standard = 2,      ///< 33: combo boxes and the buttons of a button bar; the default
    fieldLabel = 3,    ///< 33: the labels of a panel's fields
    smallText = 4      ///< 25: the frequency ruler, the readout and the value text of button sliders
};
} // namespace FontCategory
} // namespace vk::pluginCore
