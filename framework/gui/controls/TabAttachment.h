#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vk::pluginCore
{
/** Makes a row of buttons act as the tabs of one parameter: button i on means
    choice i. The buttons form a radio group and toggle on click; clicking a tab
    writes its index as one complete gesture.

    Message thread only. The buttons are not owned; one deleted early is skipped.
*/
class TabAttachment : private juce::Button::Listener
{
public:
    /** Null entries are skipped, so a button's index is its position among the others. */
    TabAttachment (juce::RangedAudioParameter& parameter, const std::vector<juce::Button*>& buttons,
                   juce::UndoManager* undoManager);
    ~TabAttachment() override;

    /** Switches on the tab of the nearest index (no notification); out of range: nothing. */
    void showParameterValue (float newValue);

    /** The radio group a parameter ID's tabs share: its hash modulo 65535 (0: no group). */
    static int getRadioGroupIdFor (const juce::String& parameterID);

private:
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    std::function<void (float)> onParameterValue;
    juce::ParameterAttachment attachment;
    juce::Array<juce::Component::SafePointer<juce::Button>> tabButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabAttachment)
};
} // namespace vk::pluginCore
