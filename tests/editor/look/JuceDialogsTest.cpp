#include "editor/look/PluginDefaultLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ShownTexts.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

// JUCE's own windows that appear over the plug-in, drawn with the plug-in's look (JUCE's default
// while an editor is open): its file chooser (export and "Save Preset as..." when the desktop
// offers no file dialog of its own) and its alert windows.
namespace vk::nure
{
namespace
{
/** The top-level window of type T that JUCE opened, once it is there. */
template <typename T>
T* waitForWindow()
{
    T* found = nullptr;
    test::pumpMessagesUntil ([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<T*> (juce::TopLevelWindow::getTopLevelWindow (i)); w != nullptr && w->isShowing())
                found = w;
        return found != nullptr;
    },
                             3000);
    return found;
}

template <typename T>
T* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* found = findChild<T> (*child))
            return found;
    }
    return nullptr;
}

class JuceDialogs : public testing::Test
{
protected:
    ~JuceDialogs() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessagesFor (50);
    }

    std::shared_ptr<PluginDefaultLookAndFeel> look = PluginDefaultLookAndFeel::getDefaultLookAndFeel();
};
} // namespace

TEST_F (JuceDialogs, TheFileChooserShowsEveryTextWholeAtOneSize)
{
    // A folder with pictures in it, as the export dialog would show.
    const auto folder = test::getTestHome().getChildFile ("chooser");
    folder.createDirectory();
    for (const auto* name : { "spectrogram.png", "a much longer name of a picture of the spectrogram.png" })
        folder.getChildFile (name).replaceWithText (juce::String::repeatedString ("x", 20000));

    for (const auto* title : { "Save as png", "save..." })
    {
        SCOPED_TRACE (title);
        juce::FileChooser chooser (title, folder.getChildFile ("spectrogram.png"), "*.png", false);
        chooser.launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting,
                             [] (const juce::FileChooser&) {});

        auto* dialog = waitForWindow<juce::FileChooserDialogBox>();
        ASSERT_NE (dialog, nullptr);

        // The folder is read on a thread of its own: the list shows both pictures once it has.
        auto* list = findChild<juce::FileListComponent> (*dialog);
        ASSERT_NE (list, nullptr);
        const auto rows = [list] { return list->getModel() != nullptr ? list->getModel()->getNumRows() : -1; };
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! list->directoryContentsList.isStillLoading() && rows() == 2; }))
            << "the list shows " << rows() << " files";

        const auto texts = test::expectLegible (*dialog, title);
        EXPECT_GE (texts.size(), 3u) << "the file label and the buttons at least";
        test::saveScreenshot (*dialog, "dialog-file-chooser-" + juce::File::createLegalFileName (title));

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }
}

TEST_F (JuceDialogs, AnAlertShowsItsButtonsWhole)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Export as PNG",
                                            "The picture could not be saved:\n/some/where/shot.png", "OK");

    auto* alert = waitForWindow<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);

    const auto texts = test::expectLegible (*alert, "alert");
    ASSERT_EQ (texts.size(), 1u);
    EXPECT_EQ (texts[0].text, "OK");
    EXPECT_LE (texts[0].fontHeight, alert->getLookAndFeel().getAlertWindowMessageFont().getHeight())
        << "the button's text no larger than the message's";
    test::saveScreenshot (*alert, "dialog-alert");
}
} // namespace vk::nure
