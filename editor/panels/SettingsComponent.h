#pragma once

#include "editor/look/PluginColourIds.h"
#include "editor/panels/ButtonBarComponent.h"
#include "editor/panels/ColourComboBoxControl.h"
#include "editor/panels/ColourMapPreviewComponent.h"
#include "editor/panels/CyclingArrowsComponent.h"
#include "editor/panels/RetinaParamLabel.h"
#include "framework/PluginGlobalSettings.h"
#include "framework/PluginProcessor.h"
#include "framework/PresetsManager.h"
#include "framework/gui/controls/PluginComboBoxControl.h"
#include "framework/gui/controls/PluginSliderControl.h"
#include "framework/gui/controls/PluginToggleControl.h"
#include "framework/gui/editor/PluginEditor.h"
#include "framework/gui/editor/PluginMoveDetector.h"
#include "framework/gui/presets/PresetsMenuBuilder.h"
#include "processor/AudioPluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vk::nure
{
/** The settings panel at the left of the spectrogram: a control for every user-facing
    parameter in three sections ("Analysis", "Display", "Colour") and a menu button that opens
    the presets menu (save, save as, init preset, the user's preset files, online manual).

    Around the controls it writes the frequency sliders' texts in hertz for the current sample
    rate, keeps the colour-map swatch in step with "colourMap", remembers the map the user last
    chose as the per-user default ("preferedMap"), and offers the "2x" switch only while the
    editor's display scale is an even integer.

    Everything runs on the message thread: construction, the detector's and the parameters'
    callbacks, the 100 ms timer (which keeps running while the panel is hidden), the menu.
*/
class SettingsComponent : public juce::Component,
                          public vk::pluginCore::PluginMoveDetector::Listener,
                          public juce::Timer
{
public:
    enum ColourIds
    {
        backgroundColourId = PluginColourIds::settingsPanelBackground
    };

    /** The item IDs of the presets menu; the preset files follow from firstPresetItemId on. */
    enum PresetsMenuItemId
    {
        savePresetItemId = vk::pluginCore::PresetsMenuBuilder::saveItemId,
        savePresetAsItemId = vk::pluginCore::PresetsMenuBuilder::saveAsItemId,
        initPresetItemId = vk::pluginCore::PresetsMenuBuilder::initItemId,
        manualItemId = 5
    };

    /** How many folders deep below the user presets folder the presets menu descends. */
    static constexpr int maxPresetFolderDepth = vk::pluginCore::PresetsMenuBuilder::maxFolderDepth;

    /** Message thread. The panel listens to the editor's move detector until it is destroyed;
        the editor (and its detector) must outlive it. */
    SettingsComponent (vk::pluginCore::PluginEditor& editor, AudioPluginAudioProcessor& processor);
    ~SettingsComponent() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void pluginWindowMoved (vk::pluginCore::PluginMoveDetector*) override {}
    void foregroundProcessChanged (vk::pluginCore::PluginMoveDetector*, bool) override {}

    /** Message thread (the detector): "2x" is offered only at an even integer display scale. */
    void evenIntegerScaleChanged (vk::pluginCore::PluginMoveDetector*, bool isEvenIntegerScale) override;

    /** Message thread, every 100 ms: rewrites the frequency texts when the sample rate changed. */
    void timerCallback() override;

    /** Message thread: gives the minimum and maximum frequency sliders their hertz texts for a
        sample rate (typed text: a number of hertz; a trailing "k" or "kHz" means thousands). */
    void updateFreqSliderTextFunctions (double sampleRate);

    //==============================================================================
    /** Message thread: builds the presets menu and opens it at the menu button. */
    void showPresetsMenu();

    /** Message thread (reads the disk): rebuilds presetsMenu and presetFiles. */
    void buildPresetsMenu();

    /** Message thread (reads the disk): adds a folder's presets and preset folders to menu, in
        natural order ignoring case, with the IDs from nextItemId on (appending each file's path
        to paths). A folder already on the path from the user presets folder (reached again
        through a link) is left out, and so is everything deeper than maxPresetFolderDepth. */
    void addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& nextItemId, juce::StringArray& paths);

    /** Message thread: acts on the item chosen in the menu last built (0: dismissed). */
    void handlePresetsMenuResult (int itemId);

    const juce::PopupMenu& getPresetsMenu() const noexcept { return presetsMenu; }
    const juce::StringArray& getPresetFiles() const noexcept { return presetFiles; }
    int getFirstPresetItemId() const noexcept { return firstPresetItemId; }

    /** The colour map the swatch shows (the parameter's, or 0 for a blank choice). */
    int getShownColourMapIndex() const noexcept { return colourMapIndex; }

    /** The sample rate the frequency texts were made for (0: not yet made). */
    double getLastSampleRate() const noexcept { return lastSampleRate; }

    /** Tells the user that a preset could not be saved; by default an asynchronous message box.
        Message thread. */
    std::function<void (const juce::String& title, const juce::String& message)> showSaveFailure;

private:
    // The constructor's sections, in the order the children are added (back to front).
    void addSectionTitles();
    void addButtonBars();
    void addFrequencyScaleControls();
    void addSliders();
    void addFieldLabels();
    void addFftSizeControl();
    void addColourControls();
    void addMenuButton();

    /** Steps the colour box by d items in its display order, wrapping around. */
    void stepColourMap (int d);
    void colourMapChanged (float newValue);
    void writePreferredMap();
    void loadInitPresetKeepingColourMap();
    void openManual();
    /** The panel's presets menu: the user folder as one "Presets" submenu, "Manual" at the end. */
    vk::pluginCore::PresetsMenuBuilder makeMenuBuilder() const;

    vk::pluginCore::PluginProcessor& processor;
    vk::pluginCore::PluginMoveDetector* moveDetector = nullptr;
    double lastSampleRate = 0.0;
    vk::pluginCore::PluginGlobalSettings globalSettings;

public:
    // The children, in the order they lie back to front. Public for the window that holds the
    // panel and for tests; the panel alone places them.
    juce::Label settingsTitle, analysisTitle, displayTitle, colourTitle;
    RetinaParamLabel retinaLabel;
    ButtonBarComponent modeButtons;
    juce::Label scaleLabel;
    vk::pluginCore::PluginComboBoxControl freqScaleControl;
    std::unique_ptr<vk::pluginCore::PluginToggleControl> rulerControl;
    juce::Label fftSizeLabel;
    vk::pluginCore::PluginComboBoxControl fftSizeControl;
    ButtonBarComponent drawModeButtons;
    juce::Label speedLabel;
    vk::pluginCore::PluginSliderControl speedSlider;
    juce::Label minFreqLabel, maxFreqLabel;
    vk::pluginCore::PluginSliderControl minFreqSlider, maxFreqSlider, floorSlider, ceilingSlider;
    CyclingArrowsComponent colourArrows;
    ColourComboBoxControl colourMapControl;
    ColourMapPreviewComponent colourMapPreview;

private:
    int colourMapIndex = 0;
    std::unique_ptr<juce::ParameterAttachment> colourMapAttachment;
    juce::AudioParameterChoice* colourMapParam = nullptr;

public:
    juce::DrawableButton menuButton;

private:
    vk::pluginCore::PresetsManager* presetsManager = nullptr;
    juce::PopupMenu presetsMenu;
    juce::StringArray presetFiles;
    int firstPresetItemId = 6;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
} // namespace vk::nure
