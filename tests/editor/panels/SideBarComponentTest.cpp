/*
 * Tests the side bar against a real processor in a bare editor. It checks how the four controls
 * are laid out across bar sizes, that the export button tracks the "freeze" parameter (including
 * changes from another thread), the button shapes and colours, the painted background, mouse
 * handling through a desktop peer, and golden pictures. The SideBar fixture builds the look,
 * processor, editor and bar in member order and places the bar as the main layout would.
 * SideBarOnScreen puts that window on the desktop and drives it with a DesktopMouse. Table-driven
 * cases are looped under SCOPED_TRACE so that each failure names its row.
 */
#include "editor/panels/SideBarComponent.h"
#include "editor/look/Icons.h"
#include "editor/look/PluginDefaultLookAndFeel.h"
#include "framework/gui/look/FrameworkIcons.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEditor.h"
#include "tests/support/x11/DesktopMouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using vk::nure::AudioPluginAudioProcessor;
using vk::nure::SideBarComponent;

namespace
{
using Rect = juce::Rectangle<int>;

const juce::Colour grey (0xff808080);
const juce::Colour light (0xffeeeeee);
const juce::Colour greyOver (0xffaaaaaa);

/** The side bar's width in a window this wide, as the main layout gives it. */
int sideBarWidthFor (int windowWidth)
{
    // Five per cent of the window width, truncated, with a floor of 15. For example, 1050 gives 52
    // (from 52.5), 1818 gives 90 (from 90.9), and 200 gives 10, which is raised to 15.
    return juce::jmax (15, (int) ((float) windowWidth * 0.05f));
}

juce::String argb (juce::Colour c)
{
    // Colours are compared as "0x" display strings with alpha, so a failing EXPECT_EQ prints
    // readable ARGB text rather than an opaque Colour.
    return "0x" + c.toDisplayString (true);
}

/** The processor, the plug-in look as JUCE's default (as in the plug-in's window) and a side bar
    at the main layout's place in a bare editor of a window's size. */
class SideBar : public testing::Test
{
protected:
    // The default size is the one used by the "1050 x 578 window" layout row and by the first pair
    // of golden pictures.
    explicit SideBar (int windowWidth = 1050, int windowHeight = 578)
        : editor (windowWidth, windowHeight)
    {
        // The bar sits inside the editor so that it is painted as part of it and, on screen,
        // receives mouse events through the editor's peer.
        editor.addAndMakeVisible (sideBar);
        sideBar.setBounds (0, 0, sideBarWidthFor (windowWidth), windowHeight);
    }

    void setFreeze (bool on)
    {
        // The value is normalised, from 0 to 1. The bar reacts to this change without any click,
        // which the export-visibility tests rely on.
        processor.apvts.getParameter ("freeze")->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // Reads the raw atomic value; anything at or above 0.5 counts as frozen.
    bool isFrozen() const { return processor.apvts.getRawParameterValue ("freeze")->load() >= 0.5f; }

    juce::DrawableButton& freezeButton()
    {
        // The freeze control holds its button through a generic pointer, and the tests treat it as
        // a DrawableButton to reach its images, tooltip and toggle state.
        return *dynamic_cast<juce::DrawableButton*> (sideBar.getFreezeControl().getButton());
    }

    // Member order matters. The bar is built last because it takes the processor by reference, and
    // it is destroyed first. The shared look is held for the fixture's whole life, so it stays
    // JUCE's default while any of these components exists.
    std::shared_ptr<vk::nure::PluginDefaultLookAndFeel> look = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();
    AudioPluginAudioProcessor processor;
    vk::test::BareEditor editor;
    SideBarComponent sideBar { processor };
};

/** The same window on the desktop, with a mouse that presses through its peer. */
class SideBarOnScreen : public SideBar
{
protected:
    void SetUp() override
    {
        editor.setTopLeftPosition (40, 40);
        editor.addToDesktop (0);
        editor.setVisible (true);
        // Without a peer the mouse has nothing to press through, so the test stops here. The 50 ms
        // pump lets the window appear before the mouse is built against it.
        ASSERT_NE (editor.getPeer(), nullptr);
        vk::test::pumpMessagesFor (50);
        mouse = std::make_unique<vk::test::DesktopMouse> (editor);
    }

    void TearDown() override
    {
        // The pointer leaves the window before the mouse and editor go, and the pump then lets
        // queued events run while every component still exists.
        mouse->leaveWindow();
        mouse.reset();
        vk::test::pumpMessagesFor (20);
    }

    // Points are in the button's own coordinates, which is what the mouse calls take.
    static juce::Point<int> centre (juce::Component& c) { return c.getLocalBounds().getCentre(); }

    std::unique_ptr<vk::test::DesktopMouse> mouse;
};

//==============================================================================
struct LayoutCase
{
    const char* name;
    int width, height;
    // Expected bounds of each control, in the bar's coordinates.
    Rect settings, freeze, exportButton, about;
};

// Each row gives a bar size and the bounds expected for the four controls. The two window rows
// take their width from sideBarWidthFor, so they follow that rule.
const LayoutCase layoutCases[] = {
    // s = 40, mx = 10, g = 5: three slots from y = 5, the About region the 180 above the margin.
    { "60 x 600", 60, 600, { 10, 15, 40, 40 }, { 10, 68, 40, 40 }, { 10, 120, 40, 40 }, { 10, 465, 40, 120 } },
    // 1050 x 578 window: width 52, s = 34, mx = 9, g = 4; freeze up 6, export up 13, About inset 8.
    { "1050 x 578 window", sideBarWidthFor (1050), 578, { 9, 13, 34, 34 }, { 9, 59, 34, 34 }, { 9, 104, 34, 34 }, { 8, 461, 36, 104 } },
    // 1818 x 1000 window: width 90, s = 60, mx = 15, g = 8; freeze up 11, export up 22, About inset 15.
    { "1818 x 1000 window", sideBarWidthFor (1818), 1000, { 15, 23, 60, 60 }, { 15, 102, 60, 60 }, { 15, 181, 60, 60 }, { 15, 797, 60, 180 } },
    // The narrowest bar: s = 15, mx = 0, g = 2; the icons fill the width.
    { "15 x 300", 15, 300, { 0, 2, 15, 15 }, { 0, 16, 15, 15 }, { 0, 29, 15, 15 }, { 2, 268, 11, 30 } },
    // Too short for three slots: the second shrinks, the third and the About region are empty.
    { "60 x 100", 60, 100, { 10, 15, 40, 40 }, { 10, 68, 40, 10 }, { 10, 90, 40, 0 }, { 10, 95, 40, 0 } },
    // Nothing at all.
    { "0 x 0", 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
};
} // namespace

TEST (SideBarWidth, TheseTestsGiveTheBarTheWidthTheMainLayoutGivesIt)
{
    // Uses a full editor to check that the real main layout gives the bar the width the helper
    // computes. The 200 case exercises the floor of 15.
    auto processor = vk::test::makeOfflineProcessor();
    vk::test::OpenEditor editor (*processor);
    auto& main = editor->getMainComponent();

    for (const auto windowWidth : { 200, 1050, 1818 })
    {
        main.setBounds (0, 0, windowWidth, 600);
        // The streamed width names the failing case.
        EXPECT_EQ (sideBarWidthFor (windowWidth), main.getSideBar().getWidth()) << windowWidth;
    }
}

TEST_F (SideBar, ButtonsFollowTheColumnRules)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.name);
        // Every row resizes the same fixture bar; because it sits at 0,0, its children's bounds
        // are directly comparable to the table.
        sideBar.setBounds (0, 0, c.width, c.height);

        EXPECT_EQ (sideBar.getSettingsButton().getBounds(), c.settings);
        EXPECT_EQ (sideBar.getFreezeControl().getBounds(), c.freeze);
        EXPECT_EQ (sideBar.getExportButton().getBounds(), c.exportButton);
        EXPECT_EQ (sideBar.getAboutButton().getBounds(), c.about);
        // In the "60 x 100" row, for example, the control is 40 by 10, so the button must be 0, 0,
        // 40, 10.
        EXPECT_EQ (freezeButton().getBounds(), Rect (0, 0, c.freeze.getWidth(), c.freeze.getHeight()))
            << "the freeze button fills its control";
    }
}

TEST_F (SideBar, ExportIsVisibleOnlyWhileFrozen)
{
    // A fresh processor starts unfrozen, with export hidden.
    EXPECT_FALSE (isFrozen());
    EXPECT_FALSE (sideBar.getExportButton().isVisible());

    // The host (or automation on the message thread) switches it: no click in the side bar.
    setFreeze (true);
    EXPECT_TRUE (sideBar.getExportButton().isVisible());
    EXPECT_TRUE (freezeButton().getToggleState());

    setFreeze (false);
    EXPECT_FALSE (sideBar.getExportButton().isVisible());
    EXPECT_FALSE (freezeButton().getToggleState());

    // From the host's own thread the change arrives on the message thread a little later.
    std::thread host ([this] { setFreeze (true); });
    // After the join the parameter is already set, but the bar's update is delivered later on the
    // message thread, so the test waits on the pump instead of checking at once.
    host.join();
    EXPECT_TRUE (vk::test::pumpMessagesUntil ([this] { return sideBar.getExportButton().isVisible(); }));
    EXPECT_TRUE (freezeButton().getToggleState());
}

TEST_F (SideBar, ExportIsVisibleFromTheStartWhenBuiltFrozen)
{
    setFreeze (true);
    // A bar built after freezing must read the parameter's current value when constructed, not
    // only when it changes.
    SideBarComponent another (processor);
    EXPECT_TRUE (another.getExportButton().isVisible());
}

TEST_F (SideBar, FreezeTooltipSaysWhatAClickWillDo)
{
    // (Before the first state report, a hover or a toggle, the button has no tooltip yet; a
    // tooltip window asks only after the mouse rests on it.)
    setFreeze (true);
    // The tooltip names the action a click would take: while frozen, a click resumes.
    EXPECT_EQ (freezeButton().getTooltip(), "Resume");
    setFreeze (false);
    EXPECT_EQ (freezeButton().getTooltip(), "Pause");
}

namespace
{
struct ImageCase
{
    const char* name;
    // Accessor for the button under test. Captureless lambdas convert to this function pointer.
    juce::DrawableButton& (*button) (SideBarComponent&);
    // offPath and onPath give the shape expected with the toggle off and on; the four colours are
    // the normal and over fills for each state.
    juce::Path (*offPath)();
    juce::Path (*onPath)();
    juce::Colour off, on, offOver, onOver;
};

juce::Path turnedWordMark()
{
    auto p = vk::nure::createWordMarkIcon();
    // A rotation of minus half pi. Paths are compared exactly, so this transform must match the
    // one the button uses.
    p.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));
    return p;
}

juce::DrawableButton& freezeOf (SideBarComponent& s)
{
    return *dynamic_cast<juce::DrawableButton*> (s.getFreezeControl().getButton());
}

// Settings swaps the gear for the panel icon when on. The About row reverses the usual colours:
// light when off, grey when on.
const ImageCase imageCases[] = {
    { "settings", [] (SideBarComponent& s) -> juce::DrawableButton& { return s.getSettingsButton(); },
      vk::pluginCore::createGearIcon, vk::nure::createPanelIcon, grey, light, greyOver, light },
    { "freeze", freezeOf, vk::nure::createSnowflakeIcon, vk::nure::createSnowflakeIcon, grey, light, greyOver, light },
    { "export", [] (SideBarComponent& s) -> juce::DrawableButton& { return s.getExportButton(); },
      vk::nure::createPictureIcon, vk::nure::createPictureIcon, grey, light, greyOver, light },
    // A push button: light at rest, lighter grey under the mouse.
    { "about", [] (SideBarComponent& s) -> juce::DrawableButton& { return s.getAboutButton(); }, turnedWordMark,
      turnedWordMark, light, grey, greyOver, light },
};

const juce::DrawablePath& asPath (const juce::Drawable* d)
{
    // Throwing turns a non-path image into a reported test failure with a message, instead of a
    // dereference of null.
    auto* p = dynamic_cast<const juce::DrawablePath*> (d);
    if (p == nullptr)
        throw std::runtime_error ("not a path drawable");
    return *p;
}
} // namespace

TEST_F (SideBar, ButtonImagesHaveTheirShapesAndColours)
{
    for (const auto& c : imageCases)
    {
        SCOPED_TRACE (c.name);
        auto& button = c.button (sideBar);
        // Built once per case and compared with Path equality, so each shape must match exactly.
        const auto offPath = c.offPath(), onPath = c.onPath();

        // dontSendNotification changes the toggle, and so the image shown, without running any
        // click callback.
        button.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (argb (asPath (button.getNormalImage()).getFill().colour), argb (c.off));
        EXPECT_EQ (argb (asPath (button.getOverImage()).getFill().colour), argb (c.offOver));
        EXPECT_TRUE (asPath (button.getNormalImage()).getPath() == offPath);

        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (argb (asPath (button.getNormalImage()).getFill().colour), argb (c.on));
        EXPECT_EQ (argb (asPath (button.getOverImage()).getFill().colour), argb (c.onOver));
        EXPECT_TRUE (asPath (button.getNormalImage()).getPath() == onPath);

        // Switched back off first, because the settings button uses a larger indent while on (see
        // the on-screen test).
        button.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (button.getEdgeIndent(), 3);
        EXPECT_TRUE (button.getName().isEmpty());
        EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageFitted);
    }

    // The About button is grey while pressed.
    EXPECT_EQ (argb (asPath (sideBar.getAboutButton().getDownImage()).getFill().colour), argb (grey));
}

TEST_F (SideBar, SnowflakeIsGreyRunningAndLightFrozen)
{
    // Drawn as a musician sees it: the colour at the snowflake's centre, where its arms meet.
    const auto snowflakeCentreColour = [this] {
        const auto area = sideBar.getFreezeControl().getBounds();
        juce::Image image (juce::Image::ARGB, sideBar.getWidth(), sideBar.getHeight(), true);
        juce::Graphics g (image);
        sideBar.paintEntireComponent (g, false);
        return image.getPixelAt (area.getCentreX(), area.getCentreY());
    };

    ASSERT_FALSE (isFrozen());
    EXPECT_EQ (argb (snowflakeCentreColour()), argb (grey));

    setFreeze (true);
    EXPECT_EQ (argb (snowflakeCentreColour()), argb (light));
}

TEST_F (SideBar, PaintsItsBackgroundAndADarkerRightEdge)
{
    juce::Image image (juce::Image::ARGB, sideBar.getWidth(), sideBar.getHeight(), true);
    {
        juce::Graphics g (image);
        sideBar.paintEntireComponent (g, false);
    }

    const int w = sideBar.getWidth();
    // In the 578-high bar this is 289, below the export slot's end at 138 and above the About
    // region's start at 461.
    const int y = sideBar.getHeight() / 2; // between the export slot and the About button
    EXPECT_EQ (argb (image.getPixelAt (0, y)), argb (juce::Colour (0xff232323)));
    // The column next to the edge is still background; only the last column, checked both here and
    // at the top, has the edge colour.
    EXPECT_EQ (argb (image.getPixelAt (w - 2, y)), argb (juce::Colour (0xff232323)));
    EXPECT_EQ (argb (image.getPixelAt (w - 1, y)), argb (juce::Colour (0xff1a1a1a)));
    EXPECT_EQ (argb (image.getPixelAt (w - 1, 0)), argb (juce::Colour (0xff1a1a1a)));
    // Opaque means the bar claims to fill its whole area, which the sampled pixels bear out.
    EXPECT_TRUE (sideBar.isOpaque());

    // A colour set on the side bar itself wins over the look's.
    sideBar.setColour (SideBarComponent::backgroundColourId, juce::Colours::red);
    juce::Graphics g (image);
    // Painting over the same image is enough, because an opaque bar covers every pixel it owns.
    sideBar.paintEntireComponent (g, false);
    EXPECT_EQ (argb (image.getPixelAt (0, y)), argb (juce::Colours::red));
}

//==============================================================================
TEST_F (SideBarOnScreen, SettingsToggleAtThePressWithTheOpenIndent)
{
    std::vector<bool> calls;
    // Records each reported state in order, so both the count and the values can be checked.
    sideBar.onSettingsToggled = [&] (bool on) { calls.push_back (on); };
    auto& settings = sideBar.getSettingsButton();

    // The press alone must toggle the button and report the new state.
    mouse->press (settings, centre (settings));
    ASSERT_EQ (calls, std::vector<bool> { true }) << "the panel opens at the press";
    EXPECT_TRUE (settings.getToggleState());
    // A 52-wide bar gives 34-pixel buttons, as in the layout table, and 34 times 0.11 is 3.74,
    // which rounds to 4.
    EXPECT_EQ (settings.getEdgeIndent(), juce::roundToInt (34 * 0.11f)); // 4 in a 34-pixel button
    mouse->release (settings, centre (settings));
    EXPECT_EQ (calls.size(), 1u) << "nothing more at the release";

    mouse->press (settings, centre (settings));
    EXPECT_EQ (calls, (std::vector<bool> { true, false }));
    EXPECT_FALSE (settings.getToggleState());
    // Closing restores the normal indent of 3.
    EXPECT_EQ (settings.getEdgeIndent(), 3);
    mouse->release (settings, centre (settings));
    EXPECT_EQ (calls.size(), 2u);
}

TEST_F (SideBarOnScreen, AboutFiresAtThePress)
{
    int calls = 0;
    sideBar.onAboutClicked = [&] { ++calls; };
    auto& about = sideBar.getAboutButton();

    // About acts on the press; the release must not fire it a second time.
    mouse->press (about, centre (about));
    EXPECT_EQ (calls, 1);
    mouse->release (about, centre (about));
    EXPECT_EQ (calls, 1);
}

TEST_F (SideBarOnScreen, ExportFiresOnAClickWhileFrozen)
{
    int calls = 0;
    sideBar.onExportClicked = [&] { ++calls; };
    setFreeze (true);
    auto& exportButton = sideBar.getExportButton();
    // isShowing needs the button and every parent visible on a peer; export only shows while
    // frozen.
    ASSERT_TRUE (exportButton.isShowing());

    // A plain push button: it acts when released over it.
    mouse->click (exportButton, centre (exportButton));
    EXPECT_EQ (calls, 1);
}

TEST_F (SideBarOnScreen, FreezeButtonTogglesTheParameterButIgnoresRightClicks)
{
    auto& button = freezeButton();

    // A left click sets the parameter; the right click that follows must leave it set, and the
    // next left click clears it.
    mouse->click (button, centre (button));
    EXPECT_TRUE (isFrozen());
    EXPECT_TRUE (sideBar.getExportButton().isVisible());

    mouse->click (button, centre (button), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (isFrozen());

    mouse->click (button, centre (button));
    EXPECT_FALSE (isFrozen());
    EXPECT_FALSE (sideBar.getExportButton().isVisible());
}

TEST_F (SideBarOnScreen, ButtonsWithoutCallbacksDoNothing)
{
    // Freezing first makes export showing so that it receives its click. With no callbacks set,
    // the clicks must pass quietly, and settings still keeps its own toggle.
    setFreeze (true);
    for (auto* b : { &sideBar.getSettingsButton(), &sideBar.getExportButton(), &sideBar.getAboutButton() })
        mouse->click (*b, centre (*b));

    EXPECT_TRUE (sideBar.getSettingsButton().getToggleState());
}

//==============================================================================
namespace
{
struct PictureCase
{
    const char* file;
    int windowWidth, windowHeight;
    bool frozen, settingsOpen;
};

// Two states at each of two window sizes. The frozen pictures also have the settings panel toggled
// open.
const PictureCase pictureCases[] = {
    { "side_bar_1050x578_running.png", 1050, 578, false, false },
    { "side_bar_1050x578_frozen_settings.png", 1050, 578, true, true },
    { "side_bar_1818x1000_running.png", 1818, 1000, false, false },
    { "side_bar_1818x1000_frozen_settings.png", 1818, 1000, true, true },
};
} // namespace

TEST (SideBarPicture, MatchesItsGoldenPictures)
{
    // Held across the loop so the plug-in look stays the default while every case paints.
    const auto look = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();

    for (const auto& c : pictureCases)
    {
        SCOPED_TRACE (c.file);
        // A fresh processor, editor and bar for each case keeps state from leaking between
        // pictures.
        AudioPluginAudioProcessor processor;
        vk::test::BareEditor editor (c.windowWidth, c.windowHeight);
        SideBarComponent sideBar (processor);
        editor.addAndMakeVisible (sideBar);
        sideBar.setBounds (0, 0, sideBarWidthFor (c.windowWidth), c.windowHeight);

        processor.apvts.getParameter ("freeze")->setValueNotifyingHost (c.frozen ? 1.0f : 0.0f);
        if (c.settingsOpen)
            sideBar.getSettingsButton().triggerClick();
        vk::test::pumpMessagesFor (20);
        ASSERT_EQ (sideBar.getSettingsButton().getToggleState(), c.settingsOpen);

        // The editor's own background to the right, as the main layout paints it.
        juce::Image picture (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        {
            juce::Graphics g (picture);
            g.fillAll (juce::Colour (0xff151515));
            editor.paintEntireComponent (g, false);
        }

        // Golden files sit in a "golden" folder next to this source file, located through
        // __FILE__.
        const auto file = juce::File (__FILE__).getSiblingFile ("golden").getChildFile (c.file);
        if (vk::test::updatingGoldenImages())
        {
            // In update mode each picture is written rather than compared, and after the loop the
            // test reports itself skipped, so a rewrite never passes as a match.
            ASSERT_TRUE (vk::test::writeGoldenImage (picture, file));
            continue;
        }
        EXPECT_TRUE (vk::test::matchesGoldenImage (picture, file));
    }

    if (vk::test::updatingGoldenImages())
        GTEST_SKIP() << "rewrote the side bar pictures";
}
