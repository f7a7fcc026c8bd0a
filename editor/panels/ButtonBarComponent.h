#pragma once

#include "editor/look/PluginLookAndFeel.h"
#include "framework/gui/controls/AnimatedTextButton.h"
#include "framework/gui/controls/TabAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vk::nure
{
/** A row of text buttons on a shared background, one per non-blank choice of a choice
    parameter, exactly one of them on: a tab bar for that parameter. A click on a button
    (at the press) writes its choice as one complete gesture; the parameter's changes switch
    the buttons. The plug-in look-and-feel outlines text buttons that lie inside a bar in the
    bar's background colour, so neighbouring buttons read as separate pills.

    Message thread only.
*/
class ButtonBarComponent : public juce::Component,
                           public PluginLookAndFeel::ButtonBarMarker
{
public:
    enum ColourIds
    {
        backgroundColourId = PluginColourIds::buttonBarBackground
    };

    /** An empty bar bound to nothing (only its background is drawn). */
    ButtonBarComponent();

    /** One button per non-blank choice of the parameter. */
    explicit ButtonBarComponent (juce::AudioParameterChoice& parameter);

    /** The same for the tree's choice parameter parameterID. An ID that does not name a
        juce::AudioParameterChoice of the tree is a programming error: it asserts, and the bar
        stays empty. */
    ButtonBarComponent (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID);
    ~ButtonBarComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumButtons() const noexcept { return (int) buttons.size(); }

    /** The button of the index-th non-blank choice; null out of range. */
    juce::TextButton* getButton (int index) const noexcept;

private:
    void addButtonsFor (juce::AudioParameterChoice& parameter);

    std::vector<std::unique_ptr<vk::pluginCore::AnimatedTextButton>> buttons;
    std::unique_ptr<vk::pluginCore::TabAttachment> tabAttachment; // after the buttons: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonBarComponent)
};
} // namespace vk::nure
