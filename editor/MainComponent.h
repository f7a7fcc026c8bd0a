#pragma once

#include "editor/panels/AboutComponent.h"
#include "editor/panels/SettingsComponent.h"
#include "editor/panels/SideBarComponent.h"
#include "editor/view/SpectrogramContainer.h"
#include "framework/PluginGlobalSettings.h"
#include "framework/gui/controls/PluginToggleControl.h"
#include "framework/gui/editor/PluginEditor.h"
#include "processor/AudioPluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vk::nure
{
/** Everything the window shows: the side bar, the settings panel, the spectrogram container
    and the About panel, and three overlay buttons over the spectrogram (the clean-view switch,
    and in clean view, while frozen, freeze and export). Every size follows the window's width.
    It follows the clean-view switch, "freeze" and "ruler". Message thread. */
class MainComponent : public juce::Component,
                      private juce::Value::Listener
{
public:
    MainComponent (pluginCore::PluginEditor& editor, AudioPluginAudioProcessor& processor);
    ~MainComponent() override;

    /** The colour behind everything the window shows. */
    static constexpr juce::uint32 backgroundArgb = 0xff151515;

    /** Double resolution of the spectrogram. */
    void setHiDPI (bool on);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    SpectrogramContainer& getSpectrogramContainer() noexcept { return spectrogramContainer; }
    SideBarComponent& getSideBar() noexcept { return sideBar; }
    SettingsComponent& getSettings() noexcept { return settings; }
    AboutComponent& getAbout() noexcept { return about; }
    pluginCore::PluginToggleControl* getFreezeControl() const noexcept { return freezeControl.get(); }
    juce::DrawableButton& getExportButton() noexcept { return exportButton; }
    juce::DrawableButton& getCleanViewButton() noexcept { return cleanViewButton; }
    bool isSettingsShown() const noexcept { return settingsShown; }

private:
    void valueChanged (juce::Value&) override;
    void updateOverlayButtons();

    pluginCore::PluginGlobalSettings globalSettings;
    AudioPluginAudioProcessor& processor;
    std::unique_ptr<pluginCore::PluginToggleControl> freezeControl;
    juce::DrawableButton exportButton { {}, juce::DrawableButton::ImageFitted };
    juce::Value cleanViewModeValue;
    juce::DrawableButton cleanViewButton { {}, juce::DrawableButton::ImageFitted };
    juce::AudioParameterBool* rulerParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> rulerAttachment;
    juce::AudioParameterBool* freezeParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> freezeAttachment;
    SideBarComponent sideBar;
    SettingsComponent settings;
    bool settingsShown = false;
    SpectrogramContainer spectrogramContainer;
    AboutComponent about;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace vk::nure
