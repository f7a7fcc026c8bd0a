#include "editor/look/PluginLookAndFeel.h"
#include "framework/gui/presets/PresetsBar.h"
#include "tests/framework/StateTestProcessor.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEditor.h"
#include "tests/support/x11/XServerGrab.h"

#include <gtest/gtest.h>

using vk::nure::PluginLookAndFeel;
using vk::pluginCore::PresetsBar;

namespace
{
juce::File goldenFolder()
{
    return juce::File (__FILE__).getSiblingFile ("golden");
}

void expectMatchesGolden (const juce::Image& picture, const char* name)
{
    const auto file = goldenFolder().getChildFile (name);

    if (vk::test::updatingGoldenImages())
    {
        ASSERT_TRUE (vk::test::writeGoldenImage (picture, file));
        GTEST_SKIP() << "rewrote " << file.getFullPathName();
    }

    EXPECT_TRUE (vk::test::matchesGoldenImage (picture, file));
}

/** The plug-in's look, with the one thing this plug-in leaves out: a layout for the presets bar
    (the bar's own rule: arrows either side, the name button between them). */
struct LookThatPlacesTheBar : PluginLookAndFeel
{
    void layoutPresetsBar (PresetsBar& bar, juce::Button& name, juce::Button& previous, juce::Button& next) override
    {
        const int w = bar.getWidth(), h = bar.getHeight(), s = juce::jmin (w, h);
        previous.setBounds (0, h / 6, s, h - 2 * (h / 6));
        next.setBounds (w - s, 0, s, h);
        name.setBounds (s, 0, w - 2 * s, h);
    }
};

/** A presets bar 400 x 40 at the top of a bare editor 909 x 500 (the look's half-size canvas),
    on a processor whose user folder holds three presets and a sub-folder with one. */
template <typename Look>
struct BarInEditor : testing::Test
{
    BarInEditor()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        look.editorWidth = 909;
        look.editorHeight = 500;
    }

    ~BarInEditor() override
    {
        bar.reset();
        editor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void SetUp() override
    {
        const auto user = juce::File (folders.userPresetsFolder);
        for (auto* path : { "Bright Pad.vkpreset", "preset 2.vkpreset", "Preset 10.vkpreset", "Drums/Kick.vkpreset" })
        {
            ASSERT_TRUE (user.getChildFile (path).getParentDirectory().createDirectory());
            ASSERT_TRUE (processor.presetsManager.writePresetFile (user.getChildFile (path), false));
        }

        ASSERT_TRUE (processor.presetsManager.loadPreset (user.getChildFile ("Bright Pad.vkpreset")));
        processor.setParameter ("floor", -50.0f); // unsaved changes: the name carries "*"

        editor = std::make_unique<vk::test::BareEditor> (909, 500);
        bar = std::make_unique<PresetsBar> (processor.presetsManager);
        bar->setBounds (20, 20, 400, 40);
        editor->addAndMakeVisible (*bar);
        ASSERT_TRUE (vk::test::pumpMessagesUntil ([this] { return bar->getMenuButton().getButtonText() == "Bright Pad*"; }))
            << bar->getMenuButton().getButtonText();
    }

    juce::Image snapshotOfBar() { return bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f); }

    Look look;
    vk::pluginCore::PresetsFolders folders = vk::pluginCore::test::makeTestPresetsFolders ("bar-look");
    vk::pluginCore::test::StateTestProcessor processor { folders };
    std::unique_ptr<vk::test::BareEditor> editor;
    std::unique_ptr<PresetsBar> bar;
};

using BarWithPluginLook = BarInEditor<PluginLookAndFeel>;
using BarWithPlacingLook = BarInEditor<LookThatPlacesTheBar>;
} // namespace

TEST_F (BarWithPluginLook, PluginLookLaysTheBarOutAndLeavesItsButtonsUnplaced)
{
    // The plug-in's look takes the layout over (and, as this plug-in never shows the bar,
    // places nothing): the bar is its background alone.
    for (auto* button : { static_cast<juce::Component*> (&bar->getMenuButton()),
                          static_cast<juce::Component*> (&bar->getPreviousButton()),
                          static_cast<juce::Component*> (&bar->getNextButton()) })
        EXPECT_TRUE (button->getBounds().isEmpty()) << button->getBounds().toString();

    const auto picture = snapshotOfBar();
    const auto background = look.findColour (PresetsBar::backgroundColourId);
    EXPECT_EQ (background, juce::Colour (0xff111111));

    int other = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            other += picture.getPixelAt (x, y) != background ? 1 : 0;
    EXPECT_EQ (other, 0);
}

TEST_F (BarWithPlacingLook, BarDrawnWithThePluginLookMatchesItsGoldenPicture)
{
    EXPECT_EQ (bar->getPreviousButton().getBounds(), juce::Rectangle<int> (0, 6, 40, 28));
    EXPECT_EQ (bar->getMenuButton().getBounds(), juce::Rectangle<int> (40, 0, 320, 40));
    EXPECT_EQ (bar->getNextButton().getBounds(), juce::Rectangle<int> (360, 0, 40, 40));

    expectMatchesGolden (snapshotOfBar(), "presets_bar.png");
}

TEST_F (BarWithPlacingLook, OpenMenuDrawnWithThePluginLookMatchesItsGoldenPicture)
{
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    vk::test::pumpMessagesFor (50);

    // Nobody takes the focus or moves the pointer while the menu is open; the pointer stays
    // outside the editor, so that no item is highlighted.
    const vk::test::XServerGrab grab;
    juce::Desktop::setMousePosition (editor->getScreenBounds().getBottomRight() + juce::Point<int> (100, 100));
    ASSERT_TRUE (vk::test::bringToFront (*editor));
    bar->getMenuButton().triggerClick();
    ASSERT_TRUE (vk::test::pumpMessagesUntil ([this] { return editor->getNumChildComponents() > 1; }))
        << "the menu opens inside the editor";
    // A click shows the button pressed for a moment: the picture is of the button let go.
    ASSERT_TRUE (vk::test::pumpMessagesUntil ([this] { return bar->getMenuButton().getState() == juce::Button::buttonNormal; }));
    ASSERT_EQ (editor->getNumChildComponents(), 2) << "the menu stays open";

    const auto picture = editor->createComponentSnapshot ({ 0, 0, 460, 420 }, true, 1.0f);
    juce::PopupMenu::dismissAllActiveMenus();
    vk::test::pumpMessagesFor (20);
    editor->removeFromDesktop();

    expectMatchesGolden (picture, "presets_bar_menu.png");
}
