/*
 * Drives the preset strip. The constructor wires the three buttons and registers with the presets
 * manager. Each press of the name button rebuilds the menu from disk and caches its file list. The
 * arrows and the menu items both load presets by index into that cached list. Manager
 * notifications only post an async update, so the name is refreshed on the message thread. The
 * arrow images are recoloured from the background whenever the colour, the look or the parent
 * changes.
 */
#include "framework/gui/presets/PresetsBar.h"

#include "framework/ThreadRules.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/FrameworkIcons.h"
#include "framework/gui/presets/PresetsMenuBuilder.h"
#include "framework/platform/PlatformLauncher.h"

namespace vk::pluginCore
{
//==============================================================================
PresetsBar::PresetsBar (PresetsManager& manager) : presetsManager (&manager)
{
    // The box is asynchronous, so a failed save never blocks inside a menu or dialog callback.
    showWarning = [this] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, this);
    };

    for (auto* button : { static_cast<juce::Button*> (&previousButton), static_cast<juce::Button*> (&menuButton),
                          static_cast<juce::Button*> (&nextButton) })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    presetsManager->addListener (this);
    // The arrow images must exist before the first paint, and the name is shown at once if a
    // preset is already current.
    colourChanged();
    updatePresetName();
}

PresetsBar::~PresetsBar()
{
    // Unregistering first stops new triggers, and cancelling then drops one already queued, so no
    // refresh reaches a destroyed bar.
    presetsManager->removeListener (this);
    cancelPendingUpdate();
}

//==============================================================================
juce::String PresetsBar::getPresetName (const juce::File& presetFile)
{
    return presetFile.getFileNameWithoutExtension();
}

PresetsMenuBuilder PresetsBar::makeMenuBuilder() const
{
    PresetsMenuBuilder::Options options;
    options.saveText = juce::translate ("Save");
    options.saveAsText = juce::translate ("Save as") + "...";
    options.itemAfterInit = PresetsMenuBuilder::Item { showLocationItemId, juce::translate ("Show presets location") + "..." };
    options.presetFolders = PresetsMenuBuilder::PresetFolders::everyFolderUnderAHeader;
    options.firstPresetItemId = 5;
    return { *presetsManager, options };
}

void PresetsBar::buildPresetsMenu()
{
    const auto builder = makeMenuBuilder();
    // This is kept so that handlePresetsMenuResult can turn a preset item id back into an index
    // into presetFiles.
    firstPresetItemId = builder.getOptions().firstPresetItemId;
    builder.build (presetsMenu, presetFiles);
}

//==============================================================================
void PresetsBar::buttonClicked (juce::Button* button)
{
    if (button == &menuButton)
        showPresetsMenu();
    else if (button == &previousButton)
        stepPreset (-1);
    else if (button == &nextButton)
        stepPreset (1);
}

void PresetsBar::showPresetsMenu()
{
    buildPresetsMenu();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&menuButton)
                             .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
                             .withStandardItemHeight (juce::roundToInt (menuButton.getHeight() * 0.7))
                             .withMinimumWidth (menuButton.getWidth());

    // The menu may close after the bar is gone, hence the safe pointer; a result of 0 means the
    // menu was dismissed.
    presetsMenu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<PresetsBar> (this)] (int result) {
        if (result > 0 && safeThis != nullptr)
            safeThis->handlePresetsMenuResult (result);
    });
}

void PresetsBar::stepPreset (int delta)
{
    // The list of the last menu opening: the arrows do nothing before the menu was opened once.
    const int numPresets = presetFiles.size();
    if (numPresets == 0)
        return;

    // Paths compare exactly: on this system two names differing in case are two files.
    const int index = presetFiles.indexOf (presetsManager->getCurrentPresetFile().getFullPathName());

    // With 5 presets, current index 0 and delta -1, (0 - 1 + 5) % 5 = 4 wraps to the last preset;
    // with index 4 and delta +1 it wraps to 0. Adding numPresets keeps the left side non-negative
    // for steps of one. A current preset missing from the list gives -1, so the first preset
    // loads.
    loadPresetAtIndex (index < 0 ? 0 : (index + delta + numPresets) % numPresets);
}

void PresetsBar::loadPresetAtIndex (int index)
{
    // This rejects negative indices and stale ids from a list that has since shrunk.
    if (juce::isPositiveAndBelow (index, presetFiles.size()))
        presetsManager->loadPreset (juce::File (presetFiles[index]));
}

void PresetsBar::handlePresetsMenuResult (int itemId)
{
    switch (itemId)
    {
        case saveItemId:
            // The warning names the current preset file, which is the one savePreset tried to
            // write.
            if (! presetsManager->savePreset())
                showWarning (juce::translate ("Save"),
                             juce::translate ("The preset could not be saved:") + "\n"
                                 + presetsManager->getCurrentPresetFile().getFullPathName());
            break;

        case saveAsItemId:
            launchSaveAsDialog();
            break;

        case initItemId:
            presetsManager->loadPreset (juce::File (presetsManager->getFolders().initPresetFile));
            break;

        case showLocationItemId:
            // The file manager gets the folder as its one argument, never through a shell.
            PlatformLauncher::openFolder (presetsManager->getPresetRoots()[1]);
            break;

        default:
            // For example, id 7 with firstPresetItemId 5 loads index 2 of the cached list. Smaller
            // unknown ids fall through and do nothing.
            if (itemId >= firstPresetItemId)
                loadPresetAtIndex (itemId - firstPresetItemId);
            break;
    }
}

void PresetsBar::launchSaveAsDialog()
{
    presetsManager->savePresetAs (makeSaveAsReport());
}

void PresetsBar::saveChosenPresetFile (const juce::File& chosenFile)
{
    presetsManager->saveChosenPresetFile (chosenFile, makeSaveAsReport());
}

PresetsManager::SaveAsCallback PresetsBar::makeSaveAsReport()
{
    // The dialog may finish after the bar is deleted; only a write that failed is reported.
    return [safeThis = juce::Component::SafePointer<PresetsBar> (this)] (const juce::File& chosen, bool written) {
        if (safeThis != nullptr && ! written)
            safeThis->reportSaveAsFailure (chosen);
    };
}

void PresetsBar::reportSaveAsFailure (const juce::File& chosenFile)
{
    showWarning (juce::translate ("Save as"),
                 juce::translate ("The preset could not be saved:") + "\n" + chosenFile.getFullPathName());
}

//==============================================================================
void PresetsBar::presetLoaded (const juce::File&)
{
    // This may run on any thread, and several notifications before the update runs collapse into
    // one refresh.
    triggerAsyncUpdate();
}

void PresetsBar::presetDirtyChanged (bool)
{
    triggerAsyncUpdate();
}

void PresetsBar::handleAsyncUpdate()
{
    NURE_ASSERT_MESSAGE_THREAD();
    updatePresetName();
}

void PresetsBar::updatePresetName()
{
    const auto current = presetsManager->getCurrentPresetFile();

    // With no current preset, the button keeps whatever text it had.
    if (current.getFullPathName().isEmpty())
        return;

    // For example, a dirty "Pad.xml" is shown as "Pad*".
    menuButton.setButtonText (getPresetName (current) + (presetsManager->isDirty() ? "*" : ""));
}

//==============================================================================
void PresetsBar::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
}

void PresetsBar::resized()
{
    // A look that implements the hook takes over the whole layout, so the fallback below is
    // skipped.
    if (auto* look = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
    {
        look->layoutPresetsBar (*this, menuButton, previousButton, nextButton);
        return;
    }

    // For a 200×30 bar: s = 30, so previous gets (0, 5, 30, 20), inset by a sixth of the height at
    // top and bottom. s2 = 30, so next gets (170, 0, 30, 30) and the name button gets (30, 0, 140,
    // 30).
    const int w = getWidth(), h = getHeight();
    const int s = juce::jmin (w, h);
    previousButton.setBounds (0, h / 6, juce::jmax (0, s), juce::jmax (0, h - 2 * (h / 6)));

    const int s2 = juce::jmin (w - s, h);
    nextButton.setBounds (w - s2, 0, s2, h);
    menuButton.setBounds (s, 0, w - s - s2, h);
}

void PresetsBar::colourChanged()
{
    const auto background = findColour (backgroundColourId);
    // Black shades are used on bright backgrounds and white on dark ones, so the arrows always
    // contrast with the bar.
    const auto contrast = background.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;

    const auto shade = [&] (juce::uint8 alpha) { return background.overlaidWith (contrast.withAlpha (alpha)); };
    // These are overlays of rising strength: about 30%, 50% and 70% of 255.
    const auto dim = shade (76), middle = shade (128), bright = shade (178);

    const auto arrow = createArrowIcon();
    setButtonPathImages (nextButton, arrow, dim, arrow, bright, middle, middle);

    auto turned = arrow;
    // A half turn makes the previous arrow point opposite to the next arrow, from the same path.
    turned.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
    setButtonPathImages (previousButton, turned, dim, turned, bright, middle, middle);
}

void PresetsBar::lookAndFeelChanged()
{
    // The arrows are drawn in shades of the background, which the new look may change.
    colourChanged();
    // The new look may add or drop the layout hook, so the buttons are placed again.
    resized();
}

void PresetsBar::parentHierarchyChanged()
{
    // Inside a window with another look the background colour may be another one.
    colourChanged();
}
} // namespace vk::pluginCore
