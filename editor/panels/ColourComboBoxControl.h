#pragma once

#include "framework/PluginProcessor.h"
#include "framework/gui/controls/ComboBoxAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vk::nure
{
/** The position of the first colour map named exactly name (case-sensitive) in
    getColourMapNames(); 0 ("gray") when no map has that name. Any thread. */
int getColourMapIndex (const juce::String& name);

/** The colour-map chooser: a combo box bound to a choice parameter whose choices are the colour
    maps (followed by blank ones). Its popup lists every map as a swatch with its name, "gray"
    first and the others in alphabetical order; an item's ID is its map index + 1. Choosing
    an item writes the parameter as one complete gesture.

    A parameter value on a blank choice (no map of its own) is drawn with "gray", so the box
    then shows "gray" too, without writing the parameter.

    A parameter that is missing or not a choice leaves the box empty and not added. Unlike the
    framework's choice control the box takes right clicks too. The owner reaches the box
    directly (to open the popup, to step it); it hears of every change of the selection
    through onChange, not through the box's own onChange, which the control keeps for itself.
    Message thread only.
*/
class ColourComboBoxControl : public juce::Component
{
public:
    explicit ColourComboBoxControl (juce::AudioParameterChoice& parameter);

    /** The same for the processor's parameter parameterID. */
    ColourComboBoxControl (vk::pluginCore::PluginProcessor& processor, const juce::String& parameterID);
    ~ColourComboBoxControl() override;

    void resized() override;

    /** Clicks on the box reach here too: a right click opens the popup, as a left click does
        in the box itself (JUCE's combo box ignores any click that could open a context menu). */
    void mouseDown (const juce::MouseEvent&) override;

    /** The map names in the popup's order: "gray", then the others in natural order, ignoring case. */
    static juce::StringArray getDisplayOrder (const juce::AudioParameterChoice& parameter);

    juce::ComboBox box;

    /** Called after every change of the box's selection, whatever caused it (a choice in the
        popup, a step, the parameter), once the box shows the map in use. */
    std::function<void()> onChange;

private:
    /** Fills and binds the box when the parameter is there; leaves it empty and not added
        otherwise. */
    void bindTo (juce::AudioParameterChoice* choiceParameter);

    /** Selects "gray" while the parameter stands on a blank choice (see the class comment);
        returns whether the selection changed. */
    bool showMapInUse();

    juce::AudioParameterChoice* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> mapInUseAttachment;
    std::unique_ptr<vk::pluginCore::ComboBoxAttachment> attachment; // goes before the box

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourComboBoxControl)
};
} // namespace vk::nure
