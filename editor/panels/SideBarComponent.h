#pragma once

#include "editor/look/PluginColourIds.h"
#include "framework/gui/controls/PluginToggleControl.h"
#include "processor/AudioPluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vk::nure
{
/** The narrow tool bar at the left of the window in standard view. From the top: the settings
    toggle, the freeze toggle and the export button (shown only while frozen); at the bottom the
    About button, the word-mark reading upwards.

    Apart from toggling "freeze" it does nothing itself: its buttons report to the main layout
    through the three callbacks.

    Message thread only (the "freeze" attachment delivers host changes there).
*/
class SideBarComponent : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = PluginColourIds::sideBarBackground
    };

    explicit SideBarComponent (AudioPluginAudioProcessor& processor);
    ~SideBarComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Show the About panel; called at the press on the About button. */
    std::function<void()> onAboutClicked;
    /** Export the frozen picture. */
    std::function<void()> onExportClicked;
    /** Show (true) or hide the settings panel; called at the press on the settings button. */
    std::function<void (bool)> onSettingsToggled;

    juce::DrawableButton& getSettingsButton() noexcept { return settingsButton; }
    juce::DrawableButton& getExportButton() noexcept { return exportButton; }
    juce::DrawableButton& getAboutButton() noexcept { return aboutButton; }
    vk::pluginCore::PluginToggleControl& getFreezeControl() noexcept { return *freezeControl; }

private:
    void settingsButtonClicked();

    AudioPluginAudioProcessor& processor;
    juce::DrawableButton settingsButton { juce::String(), juce::DrawableButton::ImageFitted };
    juce::DrawableButton exportButton { juce::String(), juce::DrawableButton::ImageFitted };
    std::unique_ptr<vk::pluginCore::PluginToggleControl> freezeControl;
    juce::DrawableButton aboutButton { juce::String(), juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::ParameterAttachment> freezeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideBarComponent)
};
} // namespace vk::nure
