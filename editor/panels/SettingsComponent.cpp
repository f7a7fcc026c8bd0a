#include "editor/panels/SettingsComponent.h"

#include "editor/look/Icons.h"
#include "engine/EngineSettings.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/JuceCompat.h"
#include "framework/NumberText.h"
#include "framework/ThreadRules.h"
#include "framework/gui/controls/ComponentIgnoringRightButton.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/StyleIDs.h"
#include "framework/platform/PlatformLauncher.h"
#include "processor/Params.h"

#include <cmath>
#include <limits>
#include <optional>

namespace vk::nure
{
namespace
{
using vk::pluginCore::setBoundsInDesignUnits;
namespace StyleIDs = vk::pluginCore::StyleIDs;
namespace FontCategory = vk::pluginCore::FontCategory;

juce::String id (const juce::ParameterID& parameterID)
{
    return parameterID.getParamID();
}

/** A number of hertz from typed text: the number the text starts with, read as every field
    reads it (a comma ends it), times a thousand when a "k" follows it (as the ruler writes
    "1.5k"), with or without "Hz". Nothing when the text starts with no number. Limited to what
    a float holds, as the parameter is one. */
std::optional<double> parseFrequencyText (const juce::String& text)
{
    const auto number = vk::pluginCore::NumberText::splitLeadingNumber (text);
    if (! number.has_value())
        return std::nullopt;

    // The unit is what follows the number itself: in "1,5k" the number is 1, and the "k"
    // belongs to the 5 after the comma, which is not read.
    const auto thousands = number->rest.trimStart().startsWithIgnoreCase ("k");
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return juce::jlimit (-largest, largest, thousands ? number->value * 1000.0 : number->value);
}

juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void setUpFieldLabel (juce::Label& label)
{
    label.setColour (juce::Label::textColourId, juce::Colour (0xffd0d0d0));
    label.setJustificationType (juce::Justification::centredRight);
    label.getProperties().set (StyleIDs::fontCategory, FontCategory::fieldLabel);
}
} // namespace

//==============================================================================
SettingsComponent::SettingsComponent (vk::pluginCore::PluginEditor& editor, AudioPluginAudioProcessor& p)
    : processor (p),
      moveDetector (editor.getMoveDetector()),
      settingsTitle (juce::String(), "Settings"),
      analysisTitle (juce::String(), "Analysis"),
      displayTitle (juce::String(), "Display"),
      colourTitle (juce::String(), "Colour"),
      retinaLabel (p),
      modeButtons (p.parameterSet.mode),
      scaleLabel (juce::String(), "Scale"),
      freqScaleControl (p, id (ParameterIDs::freqScale)),
      fftSizeLabel (juce::String(), "FFT Size"),
      fftSizeControl (p, id (ParameterIDs::fftSize)),
      drawModeButtons (p.parameterSet.drawMode),
      speedLabel (juce::String(), "Speed"),
      speedSlider (p, id (ParameterIDs::speed), juce::String()),
      minFreqLabel (juce::String(), "Min Freq"),
      maxFreqLabel (juce::String(), "Max Freq"),
      minFreqSlider (p, id (ParameterIDs::minFreq), juce::String()),
      maxFreqSlider (p, id (ParameterIDs::maxFreq), juce::String()),
      floorSlider (p, id (ParameterIDs::floor), juce::String()),
      ceilingSlider (p, id (ParameterIDs::ceiling), juce::String()),
      colourMapControl (p.parameterSet.colourMap),
      colourMapPreview (0, false),
      menuButton (juce::String(), juce::DrawableButton::ImageFitted),
      presetsManager (&p.presetsManager)
{
    showSaveFailure = [this] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, TRANS ("OK"), this);
    };

    setOpaque (true);

    // The children lie back to front in the order they are added here.
    addSectionTitles();
    addButtonBars();
    addFrequencyScaleControls();
    addSliders();
    addFieldLabels();
    addFftSizeControl();
    addColourControls();
    addMenuButton();

    colourMapParam = &p.parameterSet.colourMap;
    colourMapAttachment = processor.createParameterAttachment (id (ParameterIDs::colourMap),
                                                               [this] (float v) { colourMapChanged (v); });

    if (moveDetector != nullptr)
        moveDetector->addListener (this);

    startTimer (100);
}

void SettingsComponent::addSectionTitles()
{
    settingsTitle.getProperties().set (StyleIDs::fontCategory, FontCategory::title);
    for (auto* title : { &analysisTitle, &displayTitle, &colourTitle })
        title->getProperties().set (StyleIDs::fontCategory, FontCategory::sectionHeader);
    for (auto* title : { &settingsTitle, &analysisTitle, &displayTitle, &colourTitle })
        addAndMakeVisible (*title);
}

void SettingsComponent::addButtonBars()
{
    // "2x" shows only at an even integer display scale (evenIntegerScaleChanged).
    addChildComponent (retinaLabel);
    addAndMakeVisible (modeButtons);
    addAndMakeVisible (drawModeButtons);
    addAndMakeVisible (scaleLabel);
}

void SettingsComponent::addFrequencyScaleControls()
{
    auto& freqScaleBox = freqScaleControl.getComboBox();
    freqScaleBox.getProperties().set (StyleIDs::fontCategory, FontCategory::standard);
    freqScaleBox.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (freqScaleControl);

    // The ruler switch; a right click is left to the host.
    auto* rulerButton = new vk::pluginCore::ComponentIgnoringRightButton<juce::DrawableButton> (
        juce::String(), juce::DrawableButton::ImageFitted);
    rulerButton->setClickingTogglesState (true);
    rulerButton->setEdgeIndent (2);
    const auto rulerIcon = createRulerIcon();
    const juce::Colour rulerOff (0xff808080), rulerOn (0xffeeeeee);
    vk::pluginCore::setButtonPathImages (*rulerButton, rulerIcon, rulerOff, rulerIcon, rulerOn, rulerOff.brighter (0.3f),
                                         rulerOn);
    rulerControl = std::make_unique<vk::pluginCore::PluginToggleControl> (processor, id (ParameterIDs::ruler), rulerButton,
                                                                          TRANS ("Ruler Hidden"), TRANS ("Ruler Visible"));
    addAndMakeVisible (*rulerControl);
}

void SettingsComponent::addSliders()
{
    const auto sliders = { &speedSlider, &minFreqSlider, &maxFreqSlider, &floorSlider, &ceilingSlider };

    // Sliders drawn as value bars with their text inside; the text box covers the slider and
    // takes the clicks (handing them on to the slider).
    for (auto* control : sliders)
    {
        auto& slider = control->getSlider();
        slider.setMouseDragSensitivity (125);
        slider.setRepaintsOnMouseActivity (true);
        slider.getProperties().set (StyleIDs::buttonSlider, true);
        slider.setInterceptsMouseClicks (false, true);
        addAndMakeVisible (*control);
    }

    // Their bars fill from the right: they show what is kept above the minimum frequency and
    // above the floor.
    minFreqSlider.getSlider().getProperties().set (StyleIDs::reversed, true);
    floorSlider.getSlider().getProperties().set (StyleIDs::reversed, true);

    // The look styles a value bar's text box (small text) when it makes the box; these boxes were
    // made before the sliders were marked, so they are made again.
    for (auto* control : sliders)
        control->getSlider().sendLookAndFeelChange();
}

void SettingsComponent::addFieldLabels()
{
    for (auto* label : { &scaleLabel, &speedLabel, &minFreqLabel, &maxFreqLabel, &fftSizeLabel })
    {
        setUpFieldLabel (*label);
        addAndMakeVisible (*label);
    }
}

void SettingsComponent::addFftSizeControl()
{
    auto& fftSizeBox = fftSizeControl.getComboBox();
    fftSizeBox.getProperties().set (StyleIDs::fontCategory, FontCategory::standard);
    fftSizeBox.getProperties().set (StyleIDs::menuColumns, 2);
    fftSizeBox.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (fftSizeControl);
}

void SettingsComponent::addColourControls()
{
    colourMapControl.onChange = [this] { writePreferredMap(); };
    colourMapControl.box.getProperties().set (StyleIDs::menuColumns, 3);
    colourMapControl.box.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (colourMapControl);

    colourArrows.onPrevious = [this] { stepColourMap (-1); };
    colourArrows.onNext = [this] { stepColourMap (1); };
    addAndMakeVisible (colourArrows);

    // A click on the swatch opens the colour popup.
    colourMapPreview.addMouseListener (this, true);
    addAndMakeVisible (colourMapPreview);
}

void SettingsComponent::addMenuButton()
{
    const auto menuIcon = createMenuIcon();
    auto makeIcon = [&menuIcon] (juce::Colour colour) {
        juce::DrawablePath d;
        d.setPath (menuIcon);
        d.setFill (colour);
        return d;
    };
    const auto normalIcon = makeIcon (juce::Colour (0xffd3d3d3));
    const auto brightIcon = makeIcon (juce::Colour (0xffeeeeee));
    menuButton.setImages (&normalIcon, &brightIcon, &brightIcon, nullptr, &brightIcon, &brightIcon, &brightIcon, nullptr);
    menuButton.setEdgeIndent (6);
    menuButton.setTriggeredOnMouseDown (true);
    menuButton.setTooltip (TRANS ("Open online manual"));
    menuButton.getProperties().set (StyleIDs::background, true);
    menuButton.onClick = [this] { showPresetsMenu(); };
    // It lies over the "Settings" title, in front of it.
    addAndMakeVisible (menuButton);
}

SettingsComponent::~SettingsComponent()
{
    // The detector belongs to the editor base and outlives the panel.
    if (moveDetector != nullptr)
        moveDetector->removeListener (this);

    stopTimer();
}

//==============================================================================
void SettingsComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (findColour (backgroundColourId));
    g.fillRect (0.0f, 0.0f, w, h);

    // A one-pixel line separates the panel from the spectrogram.
    const auto lineWidth = juce::jmin (w, 1.0f);
    g.setColour (juce::Colour (0xff1a1a1a));
    g.fillRect (w - lineWidth, 0.0f, lineWidth, h);
}

void SettingsComponent::resized()
{
    const auto place = [this] (juce::Component& child, int x, int y, int w, int h) { setBoundsInDesignUnits (child, *this, { x, y, w, h }); };

    place (settingsTitle, 21, 27, 307, 60);
    place (menuButton, 200, 36, 46, 46);
    place (analysisTitle, 31, 119, 371, 40);
    place (modeButtons, 34, 175, 334, 60);
    place (fftSizeLabel, 0, 251, 183, 56);
    place (fftSizeControl, 199, 251, 169, 56);
    place (displayTitle, 31, 347, 371, 40);
    place (retinaLabel, 150, 347, 40, 40);
    place (drawModeButtons, 34, 403, 334, 60);
    place (scaleLabel, 0, 479, 183, 56);
    place (freqScaleControl, 199, 479, 132, 56);
    place (*rulerControl, 340, 479, 30, 56);

    // The ruler switch ends where the bar above it ends.
    rulerControl->setTopLeftPosition (drawModeButtons.getRight() - rulerControl->getWidth(), rulerControl->getY());

    place (speedLabel, 0, 551, 183, 39);
    place (speedSlider, 199, 551, 170, 39);
    place (maxFreqLabel, 0, 602, 183, 39);
    place (maxFreqSlider, 199, 602, 170, 39);
    place (minFreqLabel, 0, 653, 183, 39);
    place (minFreqSlider, 199, 653, 170, 39);
    place (colourTitle, 31, 732, 371, 40);
    place (colourMapControl, 34, 788, 253, 56);
    place (colourArrows, 293, 794, 73, 44);
    place (colourMapPreview, 34, 860, 334, 44);

    // Under the swatch's ends: the floor under the lowest level's colour, the ceiling under the highest.
    place (floorSlider, 34, 912, 83, 39);
    place (ceilingSlider, 284, 912, 83, 39);
}

void SettingsComponent::mouseDown (const juce::MouseEvent& e)
{
    // The panel hears the swatch's clicks (it listens to it); any button opens the colours.
    if (e.eventComponent != this
        && (e.eventComponent == &colourMapPreview || colourMapPreview.isParentOf (e.eventComponent)))
        colourMapControl.box.showPopup();
}

void SettingsComponent::evenIntegerScaleChanged (vk::pluginCore::PluginMoveDetector*, bool isEvenIntegerScale)
{
    retinaLabel.setVisible (isEvenIntegerScale);
}

//==============================================================================
void SettingsComponent::timerCallback()
{
    const auto rate = processor.sampleRate.load();

    // Until the processor is prepared its rate is 0: the sliders keep the parameter's own
    // texts. A rate no host can mean (negative, not finite) changes nothing either.
    if (! (std::isfinite (rate) && rate > 0.0) || vk::pluginCore::approximatelyEqual (rate, lastSampleRate))
        return;

    lastSampleRate = rate;
    updateFreqSliderTextFunctions (rate);
}

void SettingsComponent::updateFreqSliderTextFunctions (double sampleRate)
{
    for (auto* control : { &minFreqSlider, &maxFreqSlider })
    {
        auto& slider = control->getSlider();

        // The parameter is a percentage of the Nyquist frequency.
        slider.textFromValueFunction = [sampleRate] (double value) {
            const auto fraction = (float) value * 0.005f;
            return juce::String (juce::roundToInt ((double) fraction * sampleRate)) + " Hz";
        };

        // Text without a number gives 0, as the parameters' own reading does; the field itself
        // leaves its value as it was for such text (ParameterSlider::getValueFromText).
        slider.valueFromTextFunction = [sampleRate] (const juce::String& text) {
            return (200.0 / sampleRate) * (double) (float) parseFrequencyText (text).value_or (0.0);
        };

        slider.updateText();
    }
}

//==============================================================================
void SettingsComponent::colourMapChanged (float newValue)
{
    // The map the spectrogram shows: a blank choice is drawn with the first map.
    colourMapIndex = EngineSettings::colourMapIndexForChoice (newValue);

    colourMapPreview.colourMapIndex = colourMapIndex;
    colourMapPreview.nameLabel.setText (getColourMapNames()[colourMapIndex], juce::dontSendNotification);
    colourMapPreview.updateGradient();
}

void SettingsComponent::writePreferredMap()
{
    NURE_ASSERT_MESSAGE_THREAD();
    // Every change of the box's selection counts, whatever caused it. Kept as text, like
    // every value of the per-user settings (map index + 1; 0 when nothing is selected).
    globalSettings.getTree().setProperty (vk::pluginCore::GlobalSettingsIDs::preferedMap,
                                          juce::String (colourMapControl.box.getSelectedId()), nullptr);
}

void SettingsComponent::stepColourMap (int d)
{
    auto& box = colourMapControl.box;
    const auto n = box.getNumItems();

    if (n == 0)
        return;

    auto index = (box.getSelectedItemIndex() + d) % n;
    if (index < 0)
        index += n;

    box.setSelectedItemIndex (index, juce::sendNotificationAsync);
}

//==============================================================================
vk::pluginCore::PresetsMenuBuilder SettingsComponent::makeMenuBuilder() const
{
    using Builder = vk::pluginCore::PresetsMenuBuilder;

    Builder::Options options;
    options.saveText = TRANS ("Save Preset");
    options.saveAsText = TRANS ("Save Preset as") + "...";
    // Only the user's folder is listed; the factory folder gives only the init preset.
    options.presetFolders = Builder::PresetFolders::userFolderAsSubMenu;
    options.userSubMenuName = "Presets";
    options.firstPresetItemId = 6;
    options.closingItem = Builder::Item { manualItemId, TRANS ("Manual") };
    return { *presetsManager, options };
}

void SettingsComponent::showPresetsMenu()
{
    buildPresetsMenu();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&menuButton)
                             .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
                             .withStandardItemHeight (menuButton.getHeight())
                             .withMinimumWidth (menuButton.getWidth());

    presetsMenu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<SettingsComponent> (this)] (int result) {
        if (safeThis != nullptr)
            safeThis->handlePresetsMenuResult (result);
    });
}

void SettingsComponent::buildPresetsMenu()
{
    const auto builder = makeMenuBuilder();
    firstPresetItemId = builder.getOptions().firstPresetItemId;
    builder.build (presetsMenu, presetFiles);
}

void SettingsComponent::addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& nextItemId,
                                               juce::StringArray& paths)
{
    makeMenuBuilder().addPresetFolderToMenu (menu, folder, nextItemId, paths);
}

void SettingsComponent::handlePresetsMenuResult (int itemId)
{
    NURE_ASSERT_MESSAGE_THREAD();
    // Whatever the result: the button's pressed look goes.
    menuButton.repaint();

    if (itemId <= 0)
        return;

    switch (itemId)
    {
        case savePresetItemId:
        {
            const auto file = presetsManager->getCurrentPresetFile();

            if (! presetsManager->savePreset() && showSaveFailure != nullptr)
                showSaveFailure (TRANS ("Save Preset"),
                                 TRANS ("The preset could not be saved.") + "\n" + file.getFullPathName());
            break;
        }

        case savePresetAsItemId:
            presetsManager->savePresetAs ([safeThis = juce::Component::SafePointer<SettingsComponent> (this)] (const juce::File& chosen, bool written) {
                if (safeThis != nullptr && ! written && safeThis->showSaveFailure != nullptr)
                    safeThis->showSaveFailure (TRANS ("Save Preset as"), TRANS ("The preset could not be saved.") + "\n" + chosen.getFullPathName());
            });
            break;

        case initPresetItemId:
            loadInitPresetKeepingColourMap();
            break;

        case manualItemId:
            openManual();
            break;

        default:
        {
            // An ID outside the list built last gives an empty path: nothing is loaded.
            const auto path = presetFiles[itemId - firstPresetItemId];
            if (path.isNotEmpty())
                presetsManager->loadPreset (fileFromPath (path));
            break;
        }
    }
}

void SettingsComponent::loadInitPresetKeepingColourMap()
{
    const auto initPreset = makeMenuBuilder().getInitPresetFile();

    if (initPreset == juce::File())
        return;

    if (colourMapParam == nullptr)
    {
        presetsManager->loadPreset (initPreset);
        return;
    }

    // Resetting to the init preset never changes the colour map the user is looking at: the
    // map goes back as the host would set it, without a gesture.
    juce::RangedAudioParameter& colourMap = *colourMapParam;
    const auto keptValue = colourMap.convertTo0to1 ((float) colourMapParam->getIndex());

    presetsManager->loadPreset (initPreset);

    colourMap.setValueNotifyingHost (keptValue);
}

void SettingsComponent::openManual()
{
    const auto address = juce::URL (processor.getReleaseNotesURL())
                             .getChildURL ("manual.html?s=nure&v=" + processor.getVersionString (true));

    // Opening the browser reports nothing on failure.
    vk::pluginCore::PlatformLauncher::openWebPage (address);
}
} // namespace vk::nure
