#pragma once

#include "framework/PresetsManager.h"
#include "framework/gui/presets/PresetsMenuBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vk::pluginCore
{
/** A preset strip: the current preset's name on a button that opens the presets menu, with
    previous / next arrows either side. The name carries "*" while the preset has unsaved
    changes. The arrows step through the presets of the last menu opening, wrapping at both ends.

    The menu: "Save" (only for a user preset the bar can write), "Save as...", "Init" (when the
    init preset file is there), "Show presets location...", then the preset files of the user,
    factory and designer folders, each folder under a section header, sub-folders that hold
    presets as submenus, in natural order (PresetsMenuBuilder). Folder links are followed, but never into a folder already on the way
    down and never deeper than maxFolderDepth, so a link loop cannot make the menu endless.

    Message thread only, except where a method says otherwise. The presets manager must outlive
    the bar.
*/
class PresetsBar : public juce::Component,
                   public juce::Button::Listener,
                   public PresetsManager::Listener,
                   public juce::AsyncUpdater
{
public:
    enum ColourIds
    {
        backgroundColourId = 0xc19910 ///< the bar's background
    };

    /** Implemented by a look-and-feel that lays out the bar itself. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Places the bar's name button and its two arrow buttons within the bar's bounds. */
        virtual void layoutPresetsBar (PresetsBar& bar, juce::Button& nameButton, juce::Button& previousButton,
                                       juce::Button& nextButton) = 0;
    };

    /** The fixed items of the presets menu; the presets follow from firstPresetItemId on. */
    enum MenuItemIds
    {
        saveItemId = PresetsMenuBuilder::saveItemId,
        saveAsItemId = PresetsMenuBuilder::saveAsItemId,
        initItemId = PresetsMenuBuilder::initItemId,
        showLocationItemId = 4
    };

    /** How many folder levels below a presets folder the menu shows at most. */
    static constexpr int maxFolderDepth = PresetsMenuBuilder::maxFolderDepth;

    /** Registers with the manager and shows the current preset's name, if there is one. */
    explicit PresetsBar (PresetsManager& manager);
    ~PresetsBar() override;

    //==============================================================================
    /** Rebuilds the menu and the list of its preset files from the folders on disk. */
    void buildPresetsMenu();

    /** Carries out a chosen menu item; 0 (dismissed) and unknown ids do nothing. */
    void handlePresetsMenuResult (int itemId);

    /** Loads the preset at that index of the last menu's list; an index outside it does nothing. */
    void loadPresetAtIndex (int index);

    /** Shows the current preset's name, followed by "*" while it has unsaved changes. Nothing
        changes while there is no current preset. */
    void updatePresetName();

    /** What "save as" does with the file its dialog returned: an empty file (cancelled) does
        nothing; otherwise the manager writes and loads it, and a failed write is reported. */
    void saveChosenPresetFile (const juce::File& chosenFile);

    /** Reports a "save as" whose file could not be written (while this bar lives). */
    PresetsManager::SaveAsCallback makeSaveAsReport();

    /** The name a preset file is shown under: its file name without the last extension. */
    static juce::String getPresetName (const juce::File& presetFile);

    //==============================================================================
    const juce::PopupMenu& getPresetsMenu() const noexcept { return presetsMenu; }
    const juce::StringArray& getPresetFiles() const noexcept { return presetFiles; }
    int getFirstPresetItemId() const noexcept { return firstPresetItemId; }

    juce::TextButton& getMenuButton() noexcept { return menuButton; }
    juce::DrawableButton& getPreviousButton() noexcept { return previousButton; }
    juce::DrawableButton& getNextButton() noexcept { return nextButton; }

    /** Tells the user that something failed (title, message). By default an asynchronous
        warning box over the bar; tests replace it to watch. */
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    /** Any thread: only post a refresh of the name to the message thread. */
    void presetLoaded (const juce::File& presetFile) override;
    void presetDirtyChanged (bool isDirty) override;

    /** Message thread: refreshes the name. */
    void handleAsyncUpdate() override;

private:
    void showPresetsMenu();
    void stepPreset (int delta);
    void launchSaveAsDialog();
    void reportSaveAsFailure (const juce::File& chosenFile);
    /** The bar's presets menu: every presets folder under its own header, "Show presets
        location..." after "Init". */
    PresetsMenuBuilder makeMenuBuilder() const;

    PresetsManager* presetsManager;
    juce::TextButton menuButton;
    juce::PopupMenu presetsMenu;
    juce::StringArray presetFiles;
    int firstPresetItemId = 5;
    juce::DrawableButton previousButton { "previous", juce::DrawableButton::ImageFitted };
    juce::DrawableButton nextButton { "next", juce::DrawableButton::ImageFitted };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsBar)
};
} // namespace vk::pluginCore
