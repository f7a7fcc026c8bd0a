#include "editor/look/PluginDefaultLookAndFeel.h"
#include "tests/editor/EditorTestSupport.h"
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

// "Save Preset as..." over an existing preset asks first, in a warning box ("File already
// exists"): its icon lies whole inside the box, left of the text, not over it.
TEST_F (JuceDialogs, TheFileExistsBoxShowsItsWarningWholeBesideTheText)
{
    auto processor = test::makeOfflineProcessor();
    auto& presets = processor->presetsManager;
    const auto existing = juce::File (presets.getFolders().userPresetsFolder).getChildFile ("mine.vkpreset");
    ASSERT_TRUE (presets.writePresetFile (existing, false));

    // The name typed without the preset extension (JUCE's file dialog asks in the same box when
    // the typed name itself exists).
    presets.saveChosenPresetFile (existing.withFileExtension (""));
    auto* box = waitForWindow<juce::AlertWindow>();
    ASSERT_NE (box, nullptr) << "no question whether to replace the file";
    test::saveScreenshot (*box, "dialog-file-exists");

    const auto picture = box->createComponentSnapshot (box->getLocalBounds());
    int buttonsTop = picture.getHeight();
    for (auto* child : box->getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            buttonsTop = juce::jmin (buttonsTop, child->getY());

    // The icon is in JUCE's warning red, at whatever strength (the only reddish pixels); the
    // text above the buttons is near white.
    juce::Rectangle<int> icon;
    int textLeft = picture.getWidth();
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            if (c.getRed() > 80 && c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40)
                icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });
            else if (y < buttonsTop && c.getRed() > 170 && c.getGreen() > 170 && c.getBlue() > 170)
                textLeft = juce::jmin (textLeft, x);
        }

    ASSERT_GE (icon.getWidth(), 24) << "no warning icon: " << icon.toString();
    EXPECT_GE (icon.getHeight(), 20) << icon.toString();
    EXPECT_TRUE (picture.getBounds().reduced (3).withBottom (buttonsTop).contains (icon))
        << "the icon " << icon.toString() << " is cut by the box " << picture.getBounds().toString() << " or reaches its buttons at "
        << buttonsTop;
    EXPECT_LT (icon.getRight(), textLeft - 4) << "the icon " << icon.toString() << " runs into the text, which starts at x " << textLeft;

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}
} // namespace vk::nure
