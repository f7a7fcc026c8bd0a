/*
 * Checks how the main component lays out the side bar, settings panel, spectrogram container and
 * overlay buttons across window widths, in both views. It also covers which overlays show, whether
 * the panel comes back after the clean view, and the clean-view button. Each case opens the window
 * on the standard view, then applies the case's view. The view switch arrives through the message
 * queue, so every switch is followed by `handlePendingMessages`.
 */
#include "processor/Params.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace vk::nure
{
namespace
{
using test::setParameter;
class MainComponentTest : public testing::Test
{
protected:
    std::unique_ptr<AudioPluginAudioProcessor> processor = test::makeOfflineProcessor();
};
} // namespace

// Table-driven: each row fixes the size, the view, whether the panel is open and whether the ruler
// shows, plus the expected bounds of every part.
TEST_F (MainComponentTest, LayoutFollowsTheWindowWidthInBothViews)
{
    struct Case
    {
        int w, h;
        bool clean, settingsOpen, ruler;
        juce::Rectangle<int> sideBar, settings, container, cleanButton, freeze, exportButton;
    };

    const juce::Rectangle<int> none;
    // Worked example at 1050 wide: the container starts after the 52-pixel side bar, giving 1050 −
    // 52 = 998. With the 241-pixel panel it starts at 293, giving 757. Without the ruler the clean
    // button sits at 1050 − 34 − 4 = 1012; with it, one button width further left at 978. The 1818
    // and 200 rows follow the same pattern: 1750 against 1690, and 166 against 136.
    const Case cases[] = {
        // 1050: side 52, button 34, margin 4, panel 241.
        { 1050, 578, false, false, true, { 0, 0, 52, 578 }, none, { 52, 0, 998, 578 }, { 978, 4, 34, 34 }, { 8, 4, 34, 34 }, { 8, 46, 34, 34 } },
        { 1050, 578, false, true, true, { 0, 0, 52, 578 }, { 52, 0, 241, 578 }, { 293, 0, 757, 578 }, { 978, 4, 34, 34 }, { 8, 4, 34, 34 }, { 8, 46, 34, 34 } },
        { 1050, 578, false, true, false, { 0, 0, 52, 578 }, { 52, 0, 241, 578 }, { 293, 0, 757, 578 }, { 1012, 4, 34, 34 }, { 8, 4, 34, 34 }, { 8, 46, 34, 34 } },
        { 1050, 578, true, true, true, none, none, { 0, 0, 1050, 578 }, { 978, 4, 34, 34 }, { 8, 4, 34, 34 }, { 8, 46, 34, 34 } },
        // 1818: side 90, button 60, margin 8, panel 418.
        { 1818, 1000, false, false, true, { 0, 0, 90, 1000 }, none, { 90, 0, 1728, 1000 }, { 1690, 8, 60, 60 }, { 15, 8, 60, 60 }, { 15, 83, 60, 60 } },
        { 1818, 1000, false, true, false, { 0, 0, 90, 1000 }, { 90, 0, 418, 1000 }, { 508, 0, 1310, 1000 }, { 1750, 8, 60, 60 }, { 15, 8, 60, 60 }, { 15, 83, 60, 60 } },
        { 1818, 1000, true, false, false, none, none, { 0, 0, 1818, 1000 }, { 1750, 8, 60, 60 }, { 15, 8, 60, 60 }, { 15, 83, 60, 60 } },
        // 200: both minimums hold, side 15 (not 10) and button 30 (not 10), margin 4, panel 46.
        { 200, 110, false, true, false, { 0, 0, 15, 110 }, { 15, 0, 46, 110 }, { 61, 0, 139, 110 }, { 166, 4, 30, 30 }, { 2, 4, 30, 30 }, { 2, 36, 30, 30 } },
        { 200, 110, false, false, true, { 0, 0, 15, 110 }, none, { 15, 0, 185, 110 }, { 136, 4, 30, 30 }, { 2, 4, 30, 30 }, { 2, 36, 30, 30 } },
        // Narrower than two margins: no room inside, so the overlay buttons get no width, and the
        // side bar takes what there is, leaving the panel and the spectrogram nothing.
        { 6, 100, false, true, true, { 0, 0, 6, 100 }, { 6, 0, 0, 100 }, { 6, 0, 0, 100 }, { 4, 4, 0, 30 }, { 2, 4, 0, 30 }, { 2, 36, 0, 30 } },
        { 6, 20, true, false, false, none, none, { 0, 0, 6, 20 }, { 4, 4, 0, 12 }, { 2, 4, 0, 12 }, { 2, 36, 0, 12 } },
    };

    // Each case opens its own window, so a panel opened in one case does not carry over to the
    // next.
    for (const auto& c : cases)
    {
        const auto tag = juce::String (c.w) + (c.clean ? " clean" : " standard") + (c.settingsOpen ? " panel" : "") + (c.ruler ? " ruler" : "");
        setParameter (*processor, ParameterIDs::ruler, c.ruler ? 1.0f : 0.0f);
        // Starts in the standard view so that the side bar's settings toggle below acts as it
        // would for a user.
        processor->uiView.cleanViewMode = false;
        test::OpenEditor editor (*processor);
        auto& main = editor->getMainComponent();

        if (c.settingsOpen)
            main.getSideBar().onSettingsToggled (true); // the side bar's button, in the standard view

        processor->uiView.cleanViewMode = c.clean;
        test::handlePendingMessages();

        // Sets the main component's bounds directly, which gives sizes the window's fixed aspect
        // ratio would not allow.
        main.setBounds (0, 0, c.w, c.h); // the window itself keeps its aspect; the layout follows any size

        EXPECT_EQ (main.getSideBar().isVisible(), ! c.clean) << tag;
        if (! c.clean)
        {
            EXPECT_EQ (main.getSideBar().getBounds(), c.sideBar) << tag;
        }
        EXPECT_EQ (main.getSettings().isVisible(), c.settingsOpen && ! c.clean) << tag;
        if (c.settingsOpen && ! c.clean)
        {
            EXPECT_EQ (main.getSettings().getBounds(), c.settings) << tag;
        }
        EXPECT_EQ (main.getSpectrogramContainer().getBounds(), c.container) << tag;
        EXPECT_EQ (main.getCleanViewButton().getBounds(), c.cleanButton) << tag;
        EXPECT_EQ (main.getFreezeControl()->getBounds(), c.freeze) << tag;
        EXPECT_EQ (main.getExportButton().getBounds(), c.exportButton) << tag;
        // The About panel covers the whole component in every case.
        EXPECT_EQ (main.getAbout().getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h)) << tag;
    }
}

// The freeze and export overlays show only when the clean view and freeze are both on. The steps
// turn each condition on and off so that both directions are checked.
TEST_F (MainComponentTest, OverlayButtonsShowOnlyInTheCleanViewWhileFrozen)
{
    test::OpenEditor editor (*processor);
    auto& main = editor->getMainComponent();

    struct Step
    {
        bool clean, frozen, overlays;
    };

    for (const auto& s : { Step { false, false, false }, Step { false, true, false }, Step { true, true, true },
                           Step { true, false, false }, Step { true, true, true }, Step { false, true, false } })
    {
        processor->uiView.cleanViewMode = s.clean;
        setParameter (*processor, ParameterIDs::freeze, s.frozen ? 1.0f : 0.0f);
        test::handlePendingMessages(); // the view switch arrives asynchronously

        EXPECT_EQ (main.getFreezeControl()->isVisible(), s.overlays) << s.clean << s.frozen;
        EXPECT_EQ (main.getExportButton().isVisible(), s.overlays) << s.clean << s.frozen;
        // The button's toggle state follows the mode even when the mode is set from code rather
        // than by a press.
        EXPECT_EQ (main.getCleanViewButton().getToggleState(), s.clean);
        EXPECT_EQ (main.getSideBar().isVisible(), ! s.clean);
    }
}

// The settings panel's open state is remembered across a visit to the clean view, whether it was
// open or closed.
TEST_F (MainComponentTest, ThePanelReturnsWithTheStandardViewOnlyIfItWasOpen)
{
    test::OpenEditor editor (*processor);
    auto& main = editor->getMainComponent();

    main.getSideBar().onSettingsToggled (true);
    EXPECT_TRUE (main.getSettings().isVisible());

    processor->uiView.cleanViewMode = true;
    test::handlePendingMessages();
    EXPECT_FALSE (main.getSettings().isVisible());

    processor->uiView.cleanViewMode = false;
    test::handlePendingMessages();
    EXPECT_TRUE (main.getSettings().isVisible());

    main.getSideBar().onSettingsToggled (false);
    processor->uiView.cleanViewMode = true;
    test::handlePendingMessages();
    processor->uiView.cleanViewMode = false;
    test::handlePendingMessages();
    EXPECT_FALSE (main.getSettings().isVisible());

    // The About panel still opens after these switches.
    main.getSideBar().onAboutClicked();
    EXPECT_TRUE (main.getAbout().isVisible());
}

TEST_F (MainComponentTest, TheCleanViewButtonSwitchesTheViewAtThePress)
{
    test::OpenEditor editor (*processor);
    auto& button = editor->getMainComponent().getCleanViewButton();
    // The button acts on mouse down rather than on release.
    EXPECT_TRUE (button.getTriggeredOnMouseDown());
    EXPECT_TRUE ((bool) button.getProperties()["noShadows"]);

    // The click's switch is applied only after the pending messages are handled, and then both the
    // processor's mode and the editor report the clean view.
    button.triggerClick();
    test::handlePendingMessages();
    EXPECT_TRUE ((bool) processor->uiView.cleanViewMode.get());
    EXPECT_TRUE (editor->isCleanViewMode());
}
} // namespace vk::nure
