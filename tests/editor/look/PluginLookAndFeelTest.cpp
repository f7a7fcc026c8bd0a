/*
 * Checks the plug-in's look-and-feel by drawing with it and reading the pixels back: its colour
 * table, fonts, popup menus, combo boxes, corner resizer, button sliders, icon shadows, button
 * backgrounds and level meter. The PluginLook fixture makes its lf JUCE's default look for the
 * length of each test, beside a bare editor 909 pixels wide. PluginLookOnScreen also puts that
 * editor on the desktop and drives a mouse through the window's peer while the system pointer
 * follows. Most tests send one drawing call through render() into a transparent image, so a pixel
 * still at alpha 0 was never drawn. Colours are compared as argb() strings, or with nearlyEqual()
 * where read-back may be off by a little. The golden-picture tests either compare a rendering with
 * a stored PNG or, in update mode, rewrite that PNG and skip.
 */
#include "editor/look/PluginLookAndFeel.h"
#include "editor/look/PluginDefaultLookAndFeel.h"
#include "editor/panels/ButtonBarComponent.h"
#include "framework/gui/editor/ChangeLogColourIds.h"
#include "framework/gui/look/DefaultPluginLookAndFeel.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEditor.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/XServerGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using vk::nure::PluginLookAndFeel;

namespace
{
// Equals the table's Slider::backgroundColourId entry; the button-slider test expects it outside
// the filled part of the bar.
const juce::Colour trackColour (0xff323232);   // juce::Slider::backgroundColourId
// Worked for one channel: 0x32 is 50, so 255 - 205 x 0.9433963 is about 61.6, which reads back as
// 0x3d (61); the colour table test checks this against brighter (0.06).
const juce::Colour tintedTrack (0xff3d3d3d);   // each channel 255 - (255 - 0x32) x 0.9433963
const juce::Colour highlightFill (0xfff2f2f2); // juce::PopupMenu::highlightedBackgroundColourId

// The image is cleared to transparent black before draw runs, so every pixel that draw leaves
// alone reads back with alpha 0, which many tests below rely on.
juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Paints the component and its children into an image of the component's own size, not from the
// screen; passing false keeps the component's alpha level in effect.
juce::Image snapshot (juce::Component& c)
{
    return render (c.getWidth(), c.getHeight(), [&] (juce::Graphics& g) { c.paintEntireComponent (g, false); });
}

// Returns at the first pixel with any alpha; an image with no pixels counts as transparent.
bool isTransparentEverywhere (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Colours are compared as strings of the form "0xAARRGGBB", so a failing check prints both colours
// readably rather than as raw numbers.
juce::String argb (juce::Colour c)
{
    return "0x" + c.toDisplayString (true);
}

/** Channels may differ by one: reading back a translucent pixel unpremultiplies it. */
testing::AssertionResult nearlyEqual (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    // d is the largest difference over the four channels; for example 0xfa2c2b2b against
    // 0xfa2b2b2b gives d = 1, which passes at the default tolerance.
    const auto d = std::max ({ std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()),
                               std::abs ((int) actual.getRed() - (int) expected.getRed()),
                               std::abs ((int) actual.getGreen() - (int) expected.getGreen()),
                               std::abs ((int) actual.getBlue() - (int) expected.getBlue()) });
    if (d <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << argb (actual) << " is not " << argb (expected);
}

// Found beside this source file through __FILE__, so it depends on the path the compiler recorded
// for it.
juce::File goldenFolder()
{
    return juce::File (__FILE__).getSiblingFile ("golden");
}

// Each caller calls this last, so the early returns of ASSERT_TRUE and GTEST_SKIP, which leave
// only this helper, still leave nothing of the test to run.
void expectMatchesGolden (const juce::Image& picture, const char* name)
{
    const auto file = goldenFolder().getChildFile (name);

    // In update mode the picture becomes the new reference and the test is marked skipped instead
    // of passed, so a rewrite cannot hide a failure.
    if (vk::test::updatingGoldenImages())
    {
        ASSERT_TRUE (vk::test::writeGoldenImage (picture, file));
        GTEST_SKIP() << "rewrote " << file.getFullPathName();
    }

    EXPECT_TRUE (vk::test::matchesGoldenImage (picture, file));
}

/** The plug-in look with a bare editor 909 pixels wide: design sizes are halved (radius 5). */
class PluginLook : public testing::Test
{
protected:
    // In the plug-in the look is JUCE's default, so components are built with it from the start.
    PluginLook() { juce::LookAndFeel::setDefaultLookAndFeel (&lf); }
    // The default is reset in the destructor's body, which runs before the members are destroyed,
    // so JUCE never keeps a pointer to lf after lf is gone.
    ~PluginLook() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Declared before editor: built first and destroyed last, so the editor never outlives the
    // look it may use.
    PluginLookAndFeel lf;
    // At 909 wide, half of 1818, a design size of 33 becomes 33 x 909 / 1818 = 16.5, the font
    // height several tests expect.
    vk::test::BareEditor editor { 909, 500 };
};

/** The same on screen, with a mouse that the test moves and presses through the window's peer. */
class PluginLookOnScreen : public PluginLook
{
protected:
    // The window is placed at the screen's origin; mouse() sends its events through the peer, so a
    // missing peer ends the test here.
    void SetUp() override
    {
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        ASSERT_NE (editor.getPeer(), nullptr);
        // A short pump lets the window finish appearing before the test moves the mouse over it.
        vk::test::pumpMessagesFor (50);
    }

    void TearDown() override
    {
        // The mouse leaves far outside the editor with no buttons held, so no component stays
        // hovered or pressed for the next test.
        mouse (juce::Point<float> (-1000.0f, -1000.0f), {});
        // currentModifiers is static and shared by every test in the program, so it is cleared
        // here rather than left with the last buttons held.
        juce::ModifierKeys::currentModifiers = {};
        juce::PopupMenu::dismissAllActiveMenus();
        vk::test::pumpMessagesFor (20);
    }

    /** Moves the mouse to a point of the editor with these buttons and keys held. */
    void mouse (juce::Point<float> where, juce::ModifierKeys mods)
    {
        // JUCE asks the system pointer where the mouse is, so it moves along with the events.
        vk::test::movePointerWithoutItsEvents (editor.localPointToGlobal (where).roundToInt());
        // Set before the event is sent, so a component that asks for the current modifiers while
        // handling it sees the same buttons as the event carries.
        juce::ModifierKeys::currentModifiers = mods;
        // Each event is stamped 10 ms after the one before, so JUCE receives them in increasing
        // time order.
        eventTime += 10;
        // Without a peer the event is dropped silently; SetUp has already asserted that there is
        // one.
        if (auto* peer = editor.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    eventTime);
    }

    /** Runs observe with the system pointer at a point of the editor. Whether the mouse is over
        a component is asked of the system pointer, which other test programs on the same display
        may move meanwhile: the observation is repeated until the pointer stayed put throughout. */
    template <typename Observe>
    auto withPointerAt (juce::Point<float> where, Observe&& observe)
    {
        // Rounded once, so each attempt sets the pointer to the very same screen pixel and
        // compares against it.
        const auto screen = editor.localPointToGlobal (where).roundToInt();
        // At most 20 observations; on the twentieth the result is returned even if the pointer
        // moved meanwhile.
        for (int attempt = 1;; ++attempt)
        {
            juce::Desktop::setMousePosition (screen);
            auto result = observe();
            // The pointer is checked only after observe has run: a pointer still on the same pixel
            // means nothing moved it during the observation.
            if (juce::Desktop::getMousePosition() == screen || attempt == 20)
                return result;
        }
    }

    // Starts at the current time, so the first event is not older than those the window may
    // already have received.
    juce::int64 eventTime = juce::Time::currentTimeMillis();

    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
};

//==============================================================================
/** Alpha-weighted centre and peak alpha of what was drawn. */
struct Blot
{
    // In pixel coordinates, each pixel's weight is its alpha and its position is its centre.
    juce::Point<double> centre;
    // Highest alpha of any single pixel, 0 to 255.
    int peakAlpha = 0;
};

// Only alpha is read, so the colour of the ink plays no part in the result.
Blot measureBlot (const juce::Image& image)
{
    double sum = 0, sx = 0, sy = 0;
    int peak = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The half-pixel offsets make the centre a continuous position: a single opaque pixel
            // at (3, 4) gives the centre (3.5, 4.5).
            const auto a = (double) image.getPixelAt (x, y).getAlpha();
            sum += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
            peak = juce::jmax (peak, (int) a);
        }
    // A fully transparent image has nothing to weigh and yields the centre (0, 0) with a peak of
    // 0.
    return { sum > 0 ? juce::Point<double> (sx / sum, sy / sum) : juce::Point<double>(), peak };
}

/** An icon button whose image is invisible, so only the drop shadow shows: a 20 x 20 square
    centred at (30, 30) of a 60 x 60 button. */
struct ShadowButton
{
    // The image is filled with transparent black, so whatever ink the button shows comes from the
    // look's shadow beneath it.
    explicit ShadowButton (juce::Component& parent)
    {
        juce::Path square;
        square.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
        juce::DrawablePath image;
        image.setPath (square);
        image.setFill (juce::Colours::transparentBlack);
        // DrawableButton stores copies of the drawables it is given, so the local image can go out
        // of scope once the constructor ends.
        button.setImages (&image);
        parent.addAndMakeVisible (button);
        button.setBounds (100, 100, 60, 60);
        // An indent of 20 on each side of the 60-pixel button leaves 20 pixels for the image: the
        // square from 20 to 40 on both axes, centred at 30.
        button.setEdgeIndent (20);
    }

    // Renders the button off screen on every call, so the result follows the button's current
    // state.
    Blot shadow() { return measureBlot (snapshot (button)); }

    juce::Point<double> imageCentre()
    {
        // The bounds of the image as the button placed it; the expected shadow centre is this plus
        // the state's shadow offset.
        const auto b = button.getCurrentImage()->getOutlineAsPath().getBounds();
        return { (double) b.getCentreX(), (double) b.getCentreY() };
    }

    juce::DrawableButton button { "icon", juce::DrawableButton::ImageFitted };
};
} // namespace

//==============================================================================
TEST_F (PluginLook, ColourTableOnTopOfTheFrameworkOne)
{
    struct Entry
    {
        int id;
        juce::uint32 argb;
    };
    // Each entry must be set in lf itself, not merely found through a fallback; the last three
    // come from the framework's table underneath.
    const Entry table[] = {
        { juce::Label::textColourId, 0xffffffff },
        { juce::Slider::textBoxTextColourId, 0xffffffff },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { PluginLookAndFeel::resizerColourId, 0x80555555 },
        { vk::nure::PluginColourIds::sideBarBackground, 0xff232323 },
        { vk::nure::PluginColourIds::frequencyRulerBackground, 0xff101010 },
        { vk::nure::PluginColourIds::settingsPanelBackground, 0xff323232 },
        { vk::nure::PluginColourIds::cyclingArrowsBackground, 0xff323232 },
        { vk::nure::ButtonBarComponent::backgroundColourId, 0xff232323 },
        { vk::nure::PluginColourIds::colourMapPreviewBackground, 0xff232323 },
        { vk::nure::PluginColourIds::readoutPopupBackground, 0x80232323 },
        { vk::nure::PluginColourIds::readoutPopupText, 0xffffffff },
        { juce::CaretComponent::caretColourId, 0xffaaaaaa },
        { juce::TextButton::buttonColourId, 0xff232323 },
        { juce::TextButton::buttonOnColourId, 0xffe7e7e7 },
        { juce::TextButton::textColourOffId, 0xffe7e7e7 },
        { juce::TextButton::textColourOnId, 0xff232323 },
        { juce::ComboBox::backgroundColourId, 0xff232323 },
        { juce::ComboBox::outlineColourId, 0x00ffffff },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::arrowColourId, 0xffffffff },
        { juce::ComboBox::focusedOutlineColourId, 0xffffffff },
        { juce::Slider::backgroundColourId, 0xff323232 },
        { juce::Slider::thumbColourId, 0xff232323 },
        { juce::Slider::textBoxHighlightColourId, 0x80ffffff },
        { juce::PopupMenu::backgroundColourId, 0xfa2b2b2b },
        { juce::PopupMenu::textColourId, 0xffeaeaea },
        { juce::PopupMenu::headerTextColourId, 0xff323232 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xfff2f2f2 },
        { juce::PopupMenu::highlightedTextColourId, 0xff232323 },
        { juce::ScrollBar::thumbColourId, 0xffffffff },
        // the framework's table stays in force
        { vk::pluginCore::ChangeLogColourIds::panelColourId, 0xff111111 },
        { vk::pluginCore::PresetsBar::backgroundColourId, 0xff111111 },
        { juce::DrawableButton::backgroundColourId, 0x00000000 },
    };

    // std::hex makes a failing entry print its colour id in the hexadecimal form in which JUCE
    // declares the ids.
    for (const auto& e : table)
    {
        EXPECT_TRUE (lf.isColourSpecified (e.id)) << std::hex << e.id;
        EXPECT_EQ (argb (lf.findColour (e.id)), argb (juce::Colour (e.argb))) << std::hex << e.id;
    }

    // The documented derivations of a few of them.
    EXPECT_EQ (argb (juce::Colours::darkgrey.withAlpha (0.5f)), argb (juce::Colour (0x80555555)));
    // JUCE's darker (a) scales each channel by 1 / (1 + a): 255 / 1.5 = 170, which is 0xaa.
    EXPECT_EQ (argb (juce::Colours::white.darker (0.5f)), argb (juce::Colour (0xffaaaaaa)));
    // 255 / 1.1 is about 231.8, read back as 0xe7 (231), the value given above to the text button
    // colours.
    EXPECT_EQ (argb (juce::Colours::white.darker (0.1f)), argb (juce::Colour (0xffe7e7e7)));
    // 255 / 1.05 is about 242.9, read back as 0xf2 (242), the popup highlight fill.
    EXPECT_EQ (argb (juce::Colours::white.darker (0.05f)), argb (juce::Colour (0xfff2f2f2)));
    EXPECT_EQ (argb (trackColour.brighter (0.06f)), argb (tintedTrack));
}

// All expectations assume the 909-pixel editor: the design size 33 appears here as 16.5 and 25 as
// 12.5.
TEST_F (PluginLook, TextIsRedHatTextMediumAtTheScaledDesignSize)
{
    EXPECT_EQ (lf.mediumFont.getTypefaceName(), "Red Hat Text");
    EXPECT_EQ (lf.mediumFont.getTypefaceStyle(), "Medium");
    EXPECT_EQ (lf.regularFont.getTypefaceStyle(), "Regular");
    EXPECT_EQ (lf.monoFont.getTypefaceName(), "Azeret Mono");
    EXPECT_EQ (lf.monoFont.getTypefaceStyle(), "Light");

    juce::Label label;
    juce::ComboBox box;
    juce::TextButton button ("Proceed");
    juce::Slider slider;
    editor.addAndMakeVisible (label);
    editor.addAndMakeVisible (box);
    editor.addAndMakeVisible (button);
    editor.addAndMakeVisible (slider);
    label.setSize (300, 80);

    const auto medium = lf.mediumFont.getTypefacePtr();
    // "cat" 2 is the size a label has when none is set: 33 at full width, halved here.
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 16.5f); // "cat" 2: 33 at 1818 wide
    EXPECT_EQ (lf.getLabelFont (label).getTypefacePtr(), medium);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 16.5f);
    EXPECT_EQ (lf.getComboBoxFont (box).getTypefacePtr(), medium);
    // The same height comes back whatever button height is passed in.
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 200).getHeight(), 16.5f); // the button height plays no part
    EXPECT_EQ (lf.getTextButtonFont (button, 200).getTypefacePtr(), medium);
    EXPECT_EQ (lf.getPopupMenuFont().getTypefacePtr(), medium);

    // Category 4 is 25 at full width, so 12.5 in this editor.
    label.getProperties().set ("cat", 4);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 12.5f);
    // The scale multiplies the category's size: 12.5 x 2 = 25.
    label.getProperties().set ("fontScale", 2.0);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 25.0f);

    // The framework's label rules are replaced, not extended: no bold face, no slider case.
    juce::Label inSlider;
    // A label inside a slider that asks for a bold face still gets the medium face at the default
    // size.
    slider.addAndMakeVisible (inSlider);
    inSlider.setSize (300, 80);
    inSlider.getProperties().set ("bold", true);
    EXPECT_FLOAT_EQ (lf.getLabelFont (inSlider).getHeight(), 16.5f);
    EXPECT_EQ (lf.getLabelFont (inSlider).getTypefacePtr(), medium);
}

TEST_F (PluginLook, PopupFontFollowsTheEditorWidthButNeverBelowEleven)
{
    struct Case
    {
        int editorWidth;
        float expected;
    };
    // The cases fit max (11, editorWidth / 35): 385 / 35 is exactly 11, 420 / 35 = 12 and 1050 /
    // 35 = 30, while 100 / 35 would be about 2.9 and is raised to 11.
    for (const auto& c : { Case { 100, 11.0f }, Case { 385, 11.0f }, Case { 420, 12.0f }, Case { 1050, 30.0f },
                           Case { 1818, 1818.0f / 35.0f } })
    {
        // editorWidth is a plain field of the look, so the font is recomputed from it on each call
        // without an editor of that size.
        lf.editorWidth = c.editorWidth;
        EXPECT_NEAR (lf.getPopupMenuFont().getHeight(), c.expected, 1.0e-4f) << c.editorWidth;
    }
}

TEST (PluginLookFonts, SharedByEveryInstanceAndFreedWithTheLast)
{
    std::weak_ptr<PluginLookAndFeel::Fonts> watch;
    {
        // Two instances made one after the other share one Fonts object rather than loading their
        // typefaces twice.
        PluginLookAndFeel first, second;
        // The same shared pointer, not merely equal fonts.
        EXPECT_EQ (first.fonts, second.fonts);
        EXPECT_EQ (first.mediumFont.getTypefacePtr(), second.mediumFont.getTypefacePtr());
        watch = first.fonts;
    }
    EXPECT_TRUE (watch.expired());
}

TEST (PluginLookDefault, InstalledOverTheFrameworkDefaultAndRemovedFirst)
{
    auto framework = vk::pluginCore::DefaultPluginLookAndFeel::getDefaultLookAndFeel();
    auto first = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();
    auto second = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();

    EXPECT_EQ (first, second) << "all open editors share one plug-in look";
    // Getting the shared default also installs its look as JUCE's default look.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->lookAndFeel);

    std::weak_ptr<vk::nure::PluginDefaultLookAndFeel> watch = first;
    // Dropping one holder leaves the other's look installed, since both hold the same object.
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->lookAndFeel) << "one editor still open";

    // The last holder gone, the object is destroyed, which is what the weak pointer sees.
    second.reset();
    EXPECT_TRUE (watch.expired());
    // Each removal resets JUCE's default to none, whatever was installed underneath.
    EXPECT_EQ (dynamic_cast<vk::pluginCore::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // The framework's default is released last, after the plug-in's has already removed itself.
    framework.reset();
}

//==============================================================================
TEST_F (PluginLook, PopupBackgroundIsARoundedTranslucentPanel)
{
    // A menu inside the editor (as every menu of the plug-in is).
    const auto options = juce::PopupMenu::Options().withParentComponent (&editor);
    // A parent component makes this the menu drawn inside the editor, as opposed to one in a
    // window of its own.
    const auto image = render (100, 60, [&] (juce::Graphics& g) { lf.drawPopupMenuBackgroundWithOptions (g, 100, 60, options); });

    // The centre holds the menu colour with its alpha of 0xfa; the tolerance allows for read-back
    // of a translucent pixel.
    EXPECT_TRUE (nearlyEqual (image.getPixelAt (50, 30), juce::Colour (0xfa2b2b2b)));
    // One pixel in from the left edge, halfway down, is already full colour: only the corners are
    // rounded.
    EXPECT_TRUE (nearlyEqual (image.getPixelAt (1, 30), juce::Colour (0xfa2b2b2b)));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (99, 59).getAlpha(), 0) << "rounded corner";
    // A border of 3 pixels, asked here with default options.
    EXPECT_EQ (lf.getPopupMenuBorderSizeWithOptions (juce::PopupMenu::Options()), 3);

    // A menu window of its own is rounded only where the desktop can blend windows; elsewhere
    // it is opaque and square, in the menu's colour.
    const auto desktop = render (100, 60, [&] (juce::Graphics& g) { lf.drawPopupMenuBackgroundWithOptions (g, 100, 60, juce::PopupMenu::Options()); });
    // The expected corner depends on the display the test runs on, so exactly one branch is
    // checked per run.
    if (juce::Desktop::canUseSemiTransparentWindows())
        EXPECT_EQ (desktop.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    else
        EXPECT_EQ (argb (desktop.getPixelAt (0, 0)), argb (juce::Colour (0xff2b2b2b))) << "square corner";
}

TEST_F (PluginLook, SeparatorIsOneLineJustAboveTheMiddle)
{
    struct Case
    {
        int height;
        int row;
    };
    // The four cases fit the rule top + height / 2 - 1 with integer division: height 21 at top 10
    // gives 10 + 10 - 1 = 19, and height 3 gives 10 + 1 - 1 = 10.
    for (const auto& c : { Case { 3, 10 }, Case { 20, 19 }, Case { 21, 19 }, Case { 2, 10 } })
    {
        const juce::Rectangle<int> area (0, 10, 100, c.height);
        // Drawn as a separator, so the text, shortcut, icon and colour arguments play no part.
        const auto image = render (100, 40, [&] (juce::Graphics& g) { lf.drawPopupMenuItem (g, area, true, true, false, false, false, {}, {}, nullptr, nullptr); });

        for (int y = 0; y < 40; ++y)
        {
            // Every row of the column but the line itself must stay fully transparent, so a line
            // two pixels thick also fails.
            const bool isLine = y == c.row;
            EXPECT_EQ (image.getPixelAt (50, y).getAlpha() > 0, isLine) << "height " << c.height << " y " << y;
        }
        // The line spans x 4 to 95 of the 100-pixel area: 4 pixels short of each side.
        EXPECT_EQ (image.getPixelAt (3, c.row).getAlpha(), 0) << "4 pixels short of the left";
        EXPECT_GT (image.getPixelAt (4, c.row).getAlpha(), 0);
        EXPECT_GT (image.getPixelAt (95, c.row).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (96, c.row).getAlpha(), 0) << "4 pixels short of the right";
    }
}

TEST_F (PluginLook, PopupItemsShowTicksAndHighlightsAsFilledBoxes)
{
    const juce::Colour red (0xffff0000);

    struct Case
    {
        const char* what;
        bool ticked, highlighted, subMenu;
        const juce::Colour* itemColour;
        juce::uint32 fill; // at a point of the fill box right of the text
    };

    // The fill is probed right of the text: none for plain items, the highlight colour at alpha
    // 0x99 (153, 0.6 of full) when highlighted, and a full box when ticked, which wins over
    // highlighting.
    const Case cases[] = {
        { "plain", false, false, false, nullptr, 0x00000000 },
        { "highlighted", false, true, false, nullptr, 0x99f2f2f2 },
        { "ticked", true, false, false, nullptr, 0xfff2f2f2 },
        { "ticked and highlighted", true, true, false, nullptr, 0xfff2f2f2 },
        { "ticked with a submenu shows no tick", true, false, true, nullptr, 0x00000000 },
        { "own colour, ticked", true, false, false, &red, 0xffff0000 },
        { "own colour, highlighted", false, true, false, &red, 0x99ff0000 },
        { "own colour, plain", false, false, false, &red, 0x00000000 },
    };

    lf.editorWidth = 909;
    // With a border of a tenth of 30 = 3 pixels on every side, the inner area is 194 x 24.
    const juce::Rectangle<int> area (0, 0, 200, 30); // inner (3, 3, 194, 24), fill box from 3.5 to 196.5

    for (const auto& c : cases)
    {
        // Not a separator, active, with the text "Ab" and no shortcut or icon.
        const auto image = render (200, 30, [&] (juce::Graphics& g) { lf.drawPopupMenuItem (g, area, false, true, c.highlighted, c.ticked, c.subMenu, "Ab", {},
                                                                                            nullptr, c.itemColour); });

        // A tolerance of 2 allows for the rounding of the half-pixel box edges and the translucent
        // highlight.
        EXPECT_TRUE (nearlyEqual (image.getPixelAt (150, 15), juce::Colour (c.fill), 2)) << c.what;
        EXPECT_EQ (image.getPixelAt (150, 1).getAlpha(), 0) << c.what << ": inset by a tenth of the height";
    }
}

TEST_F (PluginLook, PopupItemTextColourAndDimming)
{
    const juce::Colour red (0xffff0000);

    struct Case
    {
        const char* what;
        bool active, ticked, highlighted;
        const juce::Colour* itemColour;
        juce::uint32 ink; // the most opaque text pixel
    };

    // 0x66 is 102, 40 % of 255: an inactive item's text is dimmed to that, unless it is ticked.
    const Case cases[] = {
        { "plain", true, false, false, nullptr, 0xffeaeaea },
        { "inactive: 40 %", false, false, false, nullptr, 0x66eaeaea },
        { "inactive but ticked: not dimmed", false, true, false, nullptr, 0xff232323 },
        { "own colour", true, false, false, &red, 0xffff0000 },
        { "own colour, inactive", false, false, false, &red, 0x66ff0000 },
    };

    lf.editorWidth = 909;
    for (const auto& c : cases)
    {
        const auto image = render (200, 30, [&] (juce::Graphics& g) { lf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, c.active, c.highlighted, c.ticked,
                                                                                            false, "HHHH", {}, nullptr, c.itemColour); });

        // Text starts at the inner left plus a fifth of the inner height (3 + 4.8).
        juce::Colour ink;
        // Tracks the strongest ink seen; the pixel that has it is taken as the text colour.
        int darkest = 0;
        for (int y = 3; y < 27; ++y)
            for (int x = 0; x < 100; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Ticked text is dark on an opaque light box, so its strength is how dark an
                // opaque pixel is; on a transparent background it is simply the pixel's alpha.
                const auto contrast = c.ticked ? (p.getAlpha() == 255 ? 255 - p.getRed() : 0) : (int) p.getAlpha();
                if (contrast > darkest)
                {
                    darkest = contrast;
                    ink = p;
                }
                // The text margin starts at 3 + 4.8 = 7.8, so columns 0 to 6 must stay empty
                // unless a ticked item's box fills them.
                if (x < 7)
                {
                    ASSERT_TRUE (c.ticked || p.getAlpha() == 0) << c.what << ": text left of its margin at " << x;
                }
            }

        // A tolerance of 2 covers the read-back of the dimmed, translucent ink.
        EXPECT_TRUE (nearlyEqual (ink, juce::Colour (c.ink), 2)) << c.what;
    }
}

TEST_F (PluginLook, SubmenuArrowSitsAtTheRightOfTheText)
{
    lf.editorWidth = 909;
    // q, a quarter of the font's ascent, sets the arrow's size and its distance from the right
    // edge of the text area.
    const auto q = lf.getPopupMenuFont().getAscent() * 0.25f;
    // inner (3, 3, 194, 24): text from 7.8, 189.2 wide; the arrow's tip lies at the inner right
    // edge less the reserved width plus q.
    const auto arrowX = 7.8f + 189.2f - std::round (2.0f * q);

    for (const bool subMenu : { false, true })
    {
        const auto image = render (200, 30, [&] (juce::Graphics& g) { lf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, false, false, subMenu, "Ab", {},
                                                                                            nullptr, nullptr); });

        // A point 0.3 q right of arrowX, on the middle row, lies inside the arrow when there is
        // one.
        const auto probe = image.getPixelAt ((int) (arrowX + 0.3f * q), 15);
        EXPECT_EQ (probe.getAlpha() > 0, subMenu);
        if (subMenu)
        {
            // The alpha is set to full first, because an edge pixel may be only partly covered;
            // only the arrow's colour is compared.
            EXPECT_TRUE (nearlyEqual (probe.withAlpha ((juce::uint8) 255), juce::Colour (0xffeaeaea), 2));
        }
    }
}

TEST_F (PluginLook, IdealPopupItemSizes)
{
    // 1050 / 35 gives a menu font 30 high, which sets every size below.
    lf.editorWidth = 1050; // menu font 30

    struct Case
    {
        const char* what;
        juce::String text;
        bool separator;
        int standard;
        int width, height;
    };
    const auto longText = juce::String ("Spectrogram colour map");
    // The long text's width at the font height of 30, rounded up to whole pixels.
    const auto longWidth = (int) std::ceil (lf.getPopupMenuFont().withHeight (30.0f).getStringWidthFloat (longText));
    // Worked: a separator is a tenth of the standard height (30 gives 3), or 10 without one; "A"
    // at 40 high is made twice as wide, 80; with no standard height an item is 0.8 x 30 = 24 high
    // and 48 wide.
    const Case cases[] = {
        { "separator", {}, true, 30, 50, 3 },
        { "separator, no standard height", {}, true, 0, 50, 10 },
        { "short text: at least twice as wide as high", "A", false, 40, 80, 40 },
        { "long text: height plus text at 0.75 of it", longText, false, 40, 40 + longWidth, 40 },
        { "no standard height: 0.8 x the menu font", "A", false, 0, 48, 24 },
    };

    for (const auto& c : cases)
    {
        // Started at -1, so a size that the call never writes shows up as -1 rather than passing
        // by chance.
        int w = -1, h = -1;
        lf.getIdealPopupMenuItemSize (c.text, c.separator, c.standard, w, h);
        EXPECT_EQ (w, c.width) << c.what;
        EXPECT_EQ (h, c.height) << c.what;
    }
}

//==============================================================================
TEST_F (PluginLook, ComboBoxIsARoundedSurfaceWithoutArrow)
{
    juce::ComboBox box;
    editor.addAndMakeVisible (box);
    box.setBounds (0, 0, 160, 28);
    // The box's own colour, not the table's, must fill the surface.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff405060));

    // All the arrow arguments are zero and the button is not down, so only the surface and outline
    // are drawn.
    const auto image = render (160, 28, [&] (juce::Graphics& g) { lf.drawComboBox (g, 160, 28, false, 0, 0, 0, 0, box); });

    EXPECT_EQ (argb (image.getPixelAt (80, 14)), argb (juce::Colour (0xff405060)));
    EXPECT_EQ (argb (image.getPixelAt (150, 14)), argb (juce::Colour (0xff405060))) << "no arrow";
    // The outline lies at x 2 in the background colour, so the edge cannot be told from the fill.
    EXPECT_EQ (argb (image.getPixelAt (2, 14)), argb (juce::Colour (0xff405060))) << "the outline, same colour";
    EXPECT_EQ (image.getPixelAt (0, 14).getAlpha(), 0) << "inset";
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "rounded";

    // The caller owns the label that is returned; the unique_ptr deletes it at the end of the
    // test.
    auto* label = lf.createComboBoxTextBox (box);
    std::unique_ptr<juce::Label> owner (label);
    bool clicksOnLabel = true, clicksOnChildren = true;
    // Both flags begin as true, so they read false only if the label really refuses clicks.
    label->getInterceptsMouseClicks (clicksOnLabel, clicksOnChildren);
    EXPECT_FALSE (clicksOnLabel) << "clicks go to the box";
    EXPECT_FALSE (clicksOnChildren);
    // The text fills the whole box, with nothing reserved for an arrow.
    lf.positionComboBoxText (box, *label);
    EXPECT_EQ (label->getBounds(), box.getLocalBounds());
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 16.5f);
}

TEST_F (PluginLook, ComboBoxMenuOptions)
{
    struct Case
    {
        const char* what;
        juce::var numCol;
        int minColumns, maxColumns;
    };
    // A positive "numCol" sets both the least and the most columns; absent, 0 or -1 leave JUCE's 1
    // and 0. The label is 40 high, so the standard item height is 0.85 x 40 = 34.
    const Case cases[] = {
        { "no numCol: JUCE's own limit", {}, 1, 0 },
        { "numCol 3", 3, 3, 3 },
        { "numCol 1", 1, 1, 1 },
        { "numCol 0", 0, 1, 0 },
        { "numCol -1", -1, 1, 0 },
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        juce::Label label;
        label.setSize (100, 40);
        editor.addAndMakeVisible (box);
        box.setBounds (10, 10, 150, 40);
        box.addItem ("one", 11);
        box.addItem ("two", 12);
        box.addItem ("three", 13);
        box.setSelectedId (12, juce::dontSendNotification);
        // A void numCol stands for the property being absent, not set to a void value.
        if (! c.numCol.isVoid())
            box.getProperties().set ("numCol", c.numCol);

        // Asked with a label 40 high, whose height sets the item height.
        const auto options = lf.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMinimumNumColumns(), c.minColumns) << c.what;
        EXPECT_EQ (options.getMaximumNumColumns(), c.maxColumns) << c.what;
        // The menu's parent is the enclosing editor, which keeps the menu inside the plug-in's
        // window.
        EXPECT_EQ (options.getParentComponent(), &editor) << c.what;
        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getInitiallySelectedItemId(), 12);
        EXPECT_EQ (options.getItemThatMustBeVisible(), 13) << "the last item";
        // At least as wide as the box, 150.
        EXPECT_EQ (options.getMinimumWidth(), 150);
        EXPECT_EQ (options.getStandardItemHeight(), 34) << "0.85 x the label height";
        EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
    }

    juce::Component loose;
    juce::ComboBox outside, empty;
    loose.addAndMakeVisible (outside);
    juce::Label label;
    EXPECT_EQ (lf.getOptionsForComboBoxPopupMenu (outside, label).getParentComponent(), nullptr);
    // An outside box has no editor to open in; an empty box has no item that must be visible.
    EXPECT_EQ (lf.getOptionsForComboBoxPopupMenu (empty, label).getItemThatMustBeVisible(), 0);
}

TEST_F (PluginLookOnScreen, ComboBoxMenuOpensInsideTheEditor)
{
    juce::ComboBox box;
    editor.addAndMakeVisible (box);
    box.setBounds (20, 20, 150, 30);
    box.addItemList ({ "one", "two", "three" }, 1);

    // Counted before the menu opens, so the checks below see whether it added a window of its own.
    const auto desktopWindows = juce::Desktop::getInstance().getNumComponents();
    // The menu's component is added after the existing children, at index children.
    const auto children = editor.getNumChildComponents();

    const vk::test::XServerGrab grab; // nobody takes the focus while the menu is open
    ASSERT_TRUE (vk::test::bringToFront (editor));
    box.showPopup();
    // The menu opens asynchronously, so the test waits for it to join the editor's children.
    ASSERT_TRUE (vk::test::pumpMessagesUntil ([&] { return editor.getNumChildComponents() > children; }));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows) << "no window of its own";
    EXPECT_TRUE (editor.getChildComponent (children)->isVisible());

    // Hiding removes the menu component again, leaving the editor as it was.
    box.hidePopup();
    EXPECT_TRUE (vk::test::pumpMessagesUntil ([&] { return editor.getNumChildComponents() == children; }));
}

TEST_F (PluginLookOnScreen, ComboBoxMenuOutsideAnEditorOpensOnTheDesktop)
{
    juce::Component window;
    window.setBounds (300, 300, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    juce::ComboBox box;
    // The look is set on the box itself and cleared again at the end, before the box is destroyed.
    box.setLookAndFeel (&lf);
    window.addAndMakeVisible (box);
    box.setBounds (10, 10, 150, 30);
    box.addItemList ({ "one", "two" }, 1);

    const auto desktopWindows = juce::Desktop::getInstance().getNumComponents();
    const vk::test::XServerGrab grab; // nobody takes the focus while the menu is open
    ASSERT_TRUE (vk::test::bringToFront (window));
    box.showPopup();
    // Without an editor around it, the menu becomes a new desktop component.
    EXPECT_TRUE (vk::test::pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > desktopWindows; }));

    box.hidePopup();
    EXPECT_TRUE (vk::test::pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == desktopWindows; }));
    box.setLookAndFeel (nullptr);
}

namespace
{
/** A component filled with one colour. */
struct Backdrop : public juce::Component
{
    // Opaque, so JUCE draws nothing beneath it and every pixel is this colour.
    explicit Backdrop (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};
} // namespace

TEST_F (PluginLookOnScreen, MenuCornersShowTheEditorBehindThem)
{
    // A colour far from both the menu's grey and white, so a wrong corner stands out.
    Backdrop backdrop (juce::Colour (0xff3070b0));
    editor.addAndMakeVisible (backdrop);
    backdrop.setBounds (editor.getLocalBounds());

    juce::PopupMenu menu;
    menu.addItem (1, "Freeze");
    menu.addItem (2, "Export as PNG");

    const auto children = editor.getNumChildComponents();
    const vk::test::XServerGrab grab; // nobody takes the focus while the menu is open
    ASSERT_TRUE (vk::test::bringToFront (editor));
    // The target area is one pixel at (40, 40) of the editor, given in screen coordinates.
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&editor).withTargetScreenArea (
        juce::Rectangle<int> (40, 40, 1, 1) + editor.getScreenPosition()));
    ASSERT_TRUE (vk::test::pumpMessagesUntil ([&] { return editor.getNumChildComponents() > children; }));

    // The first child added after the count is the menu.
    const auto menuBounds = editor.getChildComponent (children)->getBounds();
    // Taken from the editor, so the corners show whatever the editor paints under the menu's
    // rounding.
    const auto picture = editor.createComponentSnapshot (menuBounds);

    // Each corner pixel lies mostly outside the rounded panel: the editor shows there, at most
    // tinted by the panel's edge, never JUCE's white.
    for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (picture.getWidth() - 1, 0),
                               juce::Point<int> (0, picture.getHeight() - 1),
                               juce::Point<int> (picture.getWidth() - 1, picture.getHeight() - 1) })
    {
        const auto pixel = picture.getPixelAt (corner.x, corner.y);
        // A tolerance of 24 allows the corner pixel a slight tint from the panel's antialiased
        // edge.
        EXPECT_TRUE (nearlyEqual (pixel, backdrop.colour, 24)) << corner.toString() << ": " << argb (pixel);
    }

    // Two pixels down on the centre column lies inside the panel: the backdrop seen through the
    // menu colour at alpha 0xfa.
    EXPECT_TRUE (nearlyEqual (picture.getPixelAt (picture.getWidth() / 2, 2),
                              backdrop.colour.overlaidWith (juce::Colour (0xfa2b2b2b)), 2))
        << "the panel itself, over the editor";
}

TEST_F (PluginLookOnScreen, MenuWindowCornersAreNeverWhite)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Audio/MIDI Settings...");
    menu.addItem (2, "Reset to default state");

    const auto desktopWindows = juce::Desktop::getInstance().getNumComponents();
    const vk::test::XServerGrab grab;
    ASSERT_TRUE (vk::test::bringToFront (editor));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (juce::Rectangle<int> (40, 40, 1, 1)
                                                                         + editor.getScreenPosition()));
    // No parent is given, so the menu opens as a new desktop component.
    ASSERT_TRUE (vk::test::pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > desktopWindows; }));

    // The first desktop component after the count is the menu window.
    auto* window = juce::Desktop::getInstance().getComponent (desktopWindows);
    const auto picture = window->createComponentSnapshot (window->getLocalBounds());
    const auto corner = picture.getPixelAt (0, 0);

    // Which case applies depends on the window the desktop gave the menu, so the expectation
    // follows that window's opacity.
    if (window->isOpaque())
        EXPECT_EQ (argb (corner), argb (juce::Colour (0xff2b2b2b))) << "an opaque window is square, in the menu's colour";
    else
        EXPECT_EQ (corner.getAlpha(), 0) << "a blended window is rounded";
}

TEST_F (PluginLookOnScreen, ComboBoxBrightensUnderTheMouse)
{
    juce::ComboBox box;
    editor.addAndMakeVisible (box);
    box.setBounds (20, 20, 160, 28);
    // Rendered again on each call, so it reflects the box's hover state at that moment.
    auto centreColour = [&] {
        return render (160, 28, [&] (juce::Graphics& g) { lf.drawComboBox (g, 160, 28, false, 0, 0, 0, 0, box); })
            .getPixelAt (80, 14);
    };

    // At rest the box's surface is the table's ComboBox::backgroundColourId.
    EXPECT_EQ (argb (centreColour()), argb (juce::Colour (0xff232323)));
    // (100, 34) of the editor is (80, 14) of the box at (20, 20): its centre.
    mouse ({ 100.0f, 34.0f }, {});
    ASSERT_TRUE (box.isMouseOverOrDragging (true));
    // brighter (0.06) turns 0x23 (35) into about 255 - 220 x 0.9434 = 47.5 on each channel.
    EXPECT_EQ (argb (centreColour()), argb (juce::Colour (0xff232323).brighter (0.06f)));
}

//==============================================================================
TEST_F (PluginLook, CornerResizerIsATriangleDarkerAtRestBrighterWhenHovered)
{
    struct Case
    {
        bool over, dragging;
        juce::uint32 expected;
    };
    // Hovering and dragging give the same brighter grey; alpha stays 0x80 as in resizerColourId.
    for (const auto& c : { Case { false, false, 0x80414141 }, Case { true, false, 0x80717171 },
                           Case { false, true, 0x80717171 } })
    {
        // 20 x 20: the triangle (20, 20), (20, 8), (8, 20).
        const auto image = render (20, 20, [&] (juce::Graphics& g) { lf.drawCornerResizer (g, 20, 20, c.over, c.dragging); });
        // (A translucent pixel read back from a transparent image is off by a few.)
        EXPECT_TRUE (nearlyEqual (image.getPixelAt (17, 17), juce::Colour (c.expected), 3)) << c.over << c.dragging;
        // (19, 10) lies inside the triangle along its right edge.
        EXPECT_TRUE (nearlyEqual (image.getPixelAt (19, 10), juce::Colour (c.expected), 3));
        // (5, 5) lies well outside the triangle.
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
        // The diagonal from (20, 8) to (8, 20) is the line x + y = 28; (12, 9) gives 21, on the
        // empty side.
        EXPECT_EQ (image.getPixelAt (12, 9).getAlpha(), 0) << "above the diagonal";
        // The triangle starts at 20 - 0.6 x 20 = 8, so row 6 of the right edge is empty.
        EXPECT_EQ (image.getPixelAt (19, 6).getAlpha(), 0) << "the triangle is 0.6 of the size";
    }

    // With a fully transparent colour set, the resizer must draw nothing at all.
    lf.setColour (PluginLookAndFeel::resizerColourId, juce::Colours::transparentBlack);
    EXPECT_TRUE (isTransparentEverywhere (render (20, 20, [&] (juce::Graphics& g) { lf.drawCornerResizer (g, 20, 20, true, false); })));
}

TEST_F (PluginLook, ResizableFrameDrawsOnlyInTheBorder)
{
    // With no border there is no frame to draw.
    EXPECT_TRUE (isTransparentEverywhere (render (50, 50, [&] (juce::Graphics& g) { lf.drawResizableFrame (g, 50, 50, {}); })));

    const auto image = render (50, 50, [&] (juce::Graphics& g) { lf.drawResizableFrame (g, 50, 50, juce::BorderSize<int> (4)); });
    EXPECT_GT (image.getPixelAt (25, 0).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (0, 25).getAlpha(), 0);
    // The centre stays empty: the frame never fills the area it surrounds.
    EXPECT_EQ (image.getPixelAt (25, 25).getAlpha(), 0);
}

//==============================================================================
TEST_F (PluginLook, ButtonSliderBar)
{
    struct Case
    {
        const char* what;
        float position;
        bool reversed;
        int barFrom, barTo; // tinted x range (pixels fully inside the bar), -1: no bar
    };

    // 200 x 40: inset area from 2.5 to 197.5.
    const Case cases[] = {
        { "position 0: no bar", 0.0f, false, -1, -1 },
        { "position 1: the whole area", 1.0f, false, 5, 195 },
        { "a quarter from the left", 0.25f, false, 5, 50 },                  // 2.5 .. 52.5
        { "reversed 0.25: the right three quarters", 0.25f, true, 50, 195 }, // 47.5 .. 197.5
        { "reversed 1: no bar", 1.0f, true, -1, -1 },
    };

    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    editor.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 200, 40);
    // The property makes the look draw this rotary slider as a bar across its area.
    slider.getProperties().set ("buttonSlider", true);

    for (const auto& c : cases)
    {
        slider.getProperties().set ("reversed", c.reversed);
        // Position c.position with the angles 0 and 6 passed as given.
        const auto image = render (200, 40, [&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 200, 40, c.position, 0.0f, 6.0f, slider); });

        // Only columns 5 to 195 are checked, inside the inset and away from the rounded ends.
        for (int x = 5; x <= 195; ++x)
        {
            const auto inBar = c.barFrom >= 0 && x >= c.barFrom && x <= c.barTo;
            // Within 3 pixels of a bar end the antialiased edge may blend the two colours, so
            // those pixels are skipped.
            const auto nearEdge = c.barFrom >= 0 && (std::abs (x - c.barFrom) < 3 || std::abs (x - c.barTo) < 3);
            if (! nearEdge)
            {
                // ASSERT stops the whole test at the first wrong pixel, so one bad case does not
                // print a failure for every column.
                ASSERT_TRUE (nearlyEqual (image.getPixelAt (x, 20), inBar ? tintedTrack : trackColour)) << c.what << " x " << x;
            }
        }
        // The corner and the left edge lie outside the inset area and stay empty.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << c.what << ": rounded, inset";
        EXPECT_EQ (image.getPixelAt (0, 20).getAlpha(), 0) << c.what << ": inset";
    }
}

TEST_F (PluginLook, NonButtonSlidersKeepJuceDrawing)
{
    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    editor.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 60, 60);

    // The same slider drawn by either look, so any difference comes from the look alone.
    auto draw = [&] (juce::LookAndFeel_V4& look) {
        return render (60, 60, [&] (juce::Graphics& g) { look.drawRotarySlider (g, 0, 0, 60, 60, 0.5f, 0.0f, 5.0f, slider); });
    };

    juce::LookAndFeel_V4 juceLook;
    // The colours are set on the slider, so both looks find the same ones.
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::orange);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::blue);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::green);
    // The two pictures must be identical, compared pixel by pixel.
    const auto ours = draw (lf), theirs = draw (juceLook);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (argb (ours.getPixelAt (x, y)), argb (theirs.getPixelAt (x, y)));
    // This is lf's own thumb radius, asked of the same unmarked slider.
    EXPECT_EQ (lf.getSliderThumbRadius (slider), 1);
}

TEST_F (PluginLook, ButtonSliderIsMarkedOnTheSliderOrItsParentOnly)
{
    struct Case
    {
        const char* what;
        juce::var self, parent, grandparent;
        bool expected;
    };
    // A true mark on the parent wins over false on the slider itself; a grandparent's mark is
    // never read.
    const Case cases[] = {
        { "none", {}, {}, {}, false },
        { "itself", true, {}, {}, true },
        { "its parent", {}, true, {}, true },
        { "its parent, itself false", false, true, {}, true },
        { "its grandparent does not count", {}, {}, true, false },
        { "false everywhere", false, false, false, false },
    };

    for (const auto& c : cases)
    {
        juce::Component grandparent, parent, self;
        grandparent.addAndMakeVisible (parent);
        parent.addAndMakeVisible (self);
        // A void entry means the property is not set at all, which is not the same case as false.
        if (! c.self.isVoid()) self.getProperties().set ("buttonSlider", c.self);
        if (! c.parent.isVoid()) parent.getProperties().set ("buttonSlider", c.parent);
        if (! c.grandparent.isVoid()) grandparent.getProperties().set ("buttonSlider", c.grandparent);

        // Asked as a static function of the component, with no look involved.
        EXPECT_EQ (PluginLookAndFeel::isButtonSlider (self), c.expected) << c.what;
    }
}

TEST_F (PluginLook, ButtonSliderTextBoxCoversTheSlider)
{
    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    for (auto* s : { &rotary, &linear })
    {
        editor.addAndMakeVisible (*s);
        s->setBounds (0, 0, 200, 40);
        s->getProperties().set ("buttonSlider", true);
    }

    const auto layout = lf.getSliderLayout (rotary);
    // Both the rotary area and the text box take the full 200 x 40 bounds.
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 200, 40));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 0, 200, 40));

    juce::LookAndFeel_V4 juceLook;
    // A linear slider with the mark keeps JUCE's layout.
    EXPECT_EQ (lf.getSliderLayout (linear).textBoxBounds, juceLook.getSliderLayout (linear).textBoxBounds)
        << "only rotary button sliders";
    // Without the mark, the rotary slider's text box goes back to JUCE's layout as well.
    rotary.getProperties().remove ("buttonSlider");
    EXPECT_EQ (lf.getSliderLayout (rotary).textBoxBounds, juceLook.getSliderLayout (rotary).textBoxBounds);
}

TEST_F (PluginLook, SliderTextBoxes)
{
    using S = juce::Slider;
    struct Case
    {
        const char* what;
        S::SliderStyle style;
        juce::var justification;
        int expected;
    };
    // Horizontal styles always justify right, even when the property asks for "left"; other styles
    // read "left" and "right", and anything else centres.
    const Case cases[] = {
        { "horizontal: centred-right", S::LinearHorizontal, "left", juce::Justification::centredRight },
        { "bar: centred-right", S::LinearBar, {}, juce::Justification::centredRight },
        { "two-value horizontal", S::TwoValueHorizontal, {}, juce::Justification::centredRight },
        { "three-value horizontal", S::ThreeValueHorizontal, {}, juce::Justification::centredRight },
        { "rotary: centred", S::Rotary, {}, juce::Justification::centred },
        { "rotary, \"left\"", S::Rotary, "left", juce::Justification::centredLeft },
        { "rotary, \"right\"", S::RotaryHorizontalVerticalDrag, "right", juce::Justification::centredRight },
        { "vertical, anything else", S::LinearVertical, "middle", juce::Justification::centred },
    };

    juce::Component panel;
    // Not set on the slider: findColour reaches these through the slider's parent.
    panel.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff112233)); // inherited by the slider
    panel.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff445566));
    panel.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff778899));
    panel.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xffddeeff));

    for (const auto& c : cases)
    {
        S slider (c.style, S::NoTextBox);
        panel.addAndMakeVisible (slider);
        // The tooltip is expected to be copied from the slider onto its text box.
        slider.setTooltip ("tip");
        if (! c.justification.isVoid())
            slider.getProperties().set ("justification", c.justification);

        // The caller owns the returned label; the unique_ptr deletes it once this case ends.
        std::unique_ptr<juce::Label> box (lf.createSliderTextBox (slider));
        ASSERT_NE (dynamic_cast<PluginLookAndFeel::SliderLabelComp*> (box.get()), nullptr);
        EXPECT_EQ (box->getJustificationType().getFlags(), c.expected) << c.what;
        EXPECT_EQ (box->getTooltip(), "tip");
        // No border, so the text uses the whole label.
        EXPECT_TRUE (box->getBorderSize().isEmpty());
        EXPECT_FALSE (box->getProperties().contains ("cat")) << "only button sliders";

        const bool bar = c.style == S::LinearBar;
        EXPECT_EQ (argb (box->findColour (juce::Label::textColourId)), "0xFF112233");
        EXPECT_EQ (argb (box->findColour (juce::Label::textWhenEditingColourId)), "0xFF112233");
        EXPECT_EQ (argb (box->findColour (juce::TextEditor::textColourId)), "0xFF112233");
        // Only a bar's box has a transparent background; its colour while editing stays the
        // panel's.
        EXPECT_EQ (argb (box->findColour (juce::Label::backgroundColourId)), bar ? "0x00000000" : "0xFF445566") << c.what;
        EXPECT_EQ (argb (box->findColour (juce::Label::backgroundWhenEditingColourId)), "0xFF445566");
        EXPECT_EQ (argb (box->findColour (juce::Label::outlineColourId)), "0xFF778899");
        EXPECT_EQ (argb (box->findColour (juce::TextEditor::outlineColourId)), "0xFF778899");
        EXPECT_EQ (argb (box->findColour (juce::TextEditor::focusedOutlineColourId)), "0xFF778899");
        EXPECT_EQ (argb (box->findColour (juce::TextEditor::highlightColourId)), "0xFFDDEEFF");
        // The highlighted text's colour is derived from the highlight colour rather than set on
        // its own.
        EXPECT_EQ (argb (box->findColour (juce::TextEditor::highlightedTextColourId)),
                   argb (juce::Colour (0xffddeeff).contrasting (0.8f)));
    }

    // A button slider's value is small slider text, whether marked on the slider or its parent.
    juce::Component holder;
    // marked carries the mark itself, while inMarked is unmarked but sits inside a marked parent.
    S marked (S::Rotary, S::NoTextBox), inMarked (S::Rotary, S::NoTextBox);
    marked.getProperties().set ("buttonSlider", true);
    holder.getProperties().set ("buttonSlider", true);
    holder.addAndMakeVisible (inMarked);
    for (auto* s : { &marked, &inMarked })
    {
        std::unique_ptr<juce::Label> box (lf.createSliderTextBox (*s));
        // Category 4 is the small size that the font test computes as 12.5.
        EXPECT_EQ ((int) box->getProperties()["cat"], 4);
    }
}

TEST_F (PluginLookOnScreen, ButtonSliderTextBoxHandsDragsToTheSlider)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    slider.getProperties().set ("buttonSlider", true);
    slider.sendLookAndFeelChange(); // the text box is made by the look, which reads the property
    editor.addAndMakeVisible (slider);
    slider.setBounds (100, 100, 200, 40);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.2);

    // The slider's first child is its text box.
    auto* textBox = dynamic_cast<PluginLookAndFeel::SliderLabelComp*> (slider.getChildComponent (0));
    ASSERT_NE (textBox, nullptr);
    EXPECT_EQ (textBox->getBounds(), slider.getLocalBounds()) << "the text box covers the slider";
    EXPECT_EQ ((int) textBox->getProperties()["cat"], 4);

    // Up by 50 pixels of a 250-pixel full drag.
    mouse ({ 200.0f, 120.0f }, {});
    // The press lands at y 120 of the editor, inside the slider from 100 to 140, so it starts on
    // the text box that covers it.
    mouse ({ 200.0f, 120.0f }, left());
    mouse ({ 200.0f, 95.0f }, left());
    mouse ({ 200.0f, 70.0f }, left());
    // Moving from 120 to 70 is 50 pixels up; 50 / 250 = 0.2 added to the starting 0.2 gives 0.4.
    mouse ({ 200.0f, 70.0f }, {});

    EXPECT_NEAR (slider.getValue(), 0.4, 0.01);
    // The text box passes the drag on to the slider and opens no editor.
    EXPECT_FALSE (textBox->isBeingEdited()) << "a drag opens no editor";
}

//==============================================================================
TEST (PluginLookShadow, AlphaAndOffsetFollowTheButtonState)
{
    using State = PluginLookAndFeel::IconShadowState;
    struct Case
    {
        const char* what;
        State state;
        float alpha;
        juce::Point<int> offset;
    };

    // The arguments are in the struct's field order: enabled, on, over, secondary, down,
    // over-or-dragging.
    auto state = [] (bool enabled, bool on, bool over, bool secondary, bool down, bool overOrDragging) { return State { enabled, on, over, secondary, down, overOrDragging }; };

    // Alpha is 0.4 at rest, 0.6 when hovered and 0.8 when on, halved when disabled. The offset is
    // (1, 1) at rest, (1, 2) when over the button or a child, and (0, 0) when pressed with the
    // primary button or when disabled.
    const Case cases[] = {
        { "at rest", state (true, false, false, false, false, false), 0.4f, { 1, 1 } },
        { "hovered", state (true, false, true, false, false, true), 0.6f, { 1, 2 } },
        { "over a child only", state (true, false, false, false, false, true), 0.4f, { 1, 2 } },
        { "pressed while hovered", state (true, false, true, false, true, true), 0.6f, { 0, 0 } },
        { "pressed while on", state (true, true, true, false, true, true), 0.8f, { 0, 0 } },
        { "on, at rest", state (true, true, false, false, false, false), 0.8f, { 1, 1 } },
        { "secondary press keeps the resting offset", state (true, false, true, true, true, true), 0.6f, { 1, 1 } },
        { "disabled: half alpha, no offset", state (false, false, false, false, false, false), 0.2f, { 0, 0 } },
        { "disabled and on", state (false, true, true, true, true, true), 0.4f, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto shadow = PluginLookAndFeel::getIconShadow (c.state);
        // Only the alpha is compared here; the next line checks that the colour itself is black.
        EXPECT_EQ (shadow.colour.getAlpha(), juce::Colours::black.withAlpha (c.alpha).getAlpha()) << c.what;
        EXPECT_EQ (shadow.colour.withAlpha ((juce::uint8) 255), juce::Colours::black) << c.what;
        // The offset moves the shadow below and to the right of the image.
        EXPECT_EQ (shadow.offset, c.offset) << c.what;
        // Every state blurs by the same radius of 2.
        EXPECT_EQ (shadow.radius, 2) << c.what;
    }
}

TEST_F (PluginLook, IconShadowIsDrawnUnderTheImageOutline)
{
    ShadowButton icon (editor);
    const auto centre = icon.imageCentre();

    struct Case
    {
        const char* what;
        bool enabled, on, noShadows;
        int alpha;
        juce::Point<double> offset;
    };
    // 102, 204 and 51 are 0.4, 0.8 and 0.2 of 255.
    const Case cases[] = {
        { "at rest", true, false, false, 102, { 1, 1 } },
        { "toggled on", true, true, false, 204, { 1, 1 } },
        { "disabled", false, false, false, 51, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        icon.button.setEnabled (c.enabled);
        icon.button.setToggleState (c.on, juce::dontSendNotification);
        const auto shadow = icon.shadow();
        // The peak alpha shows the state's strength, independent of where the shadow lies.
        EXPECT_NEAR (shadow.peakAlpha, c.alpha, 1) << c.what;
        // The shadow's centre must equal the image's centre moved by the offset, within 0.05
        // pixel.
        EXPECT_NEAR (shadow.centre.x, centre.x + c.offset.x, 0.05) << c.what;
        EXPECT_NEAR (shadow.centre.y, centre.y + c.offset.y, 0.05) << c.what;
    }

    icon.button.getProperties().set ("noShadows", true);
    // With "noShadows" set and an invisible image, the button draws nothing at all.
    EXPECT_TRUE (isTransparentEverywhere (snapshot (icon.button)));

    // "bg": a rounded surface in the box colour under the icon.
    icon.button.getProperties().set ("bg", true);
    // The surface's colour is the one set for ComboBox::backgroundColourId on the button.
    icon.button.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff405060));
    const auto image = snapshot (icon.button);
    EXPECT_EQ (argb (image.getPixelAt (30, 30)), "0xFF405060");
    EXPECT_TRUE (nearlyEqual (image.getPixelAt (3, 30), juce::Colour (0xff405060)));
    // Column 3 is inside the rounded surface, column 0 outside it.
    EXPECT_EQ (image.getPixelAt (0, 30).getAlpha(), 0);
}

TEST_F (PluginLookOnScreen, IconShadowFollowsTheMouse)
{
    ShadowButton icon (editor);
    // A click leaves the toggle state as it was, so a press does not turn the button on.
    icon.button.setClickingTogglesState (false);
    const auto centre = icon.imageCentre();
    const juce::Point<float> overButton (130.0f, 130.0f);

    // Hover is read from the system pointer, so each observation is taken with the pointer held
    // over the button.
    auto expectShadow = [&] (const char* what, int alpha, juce::Point<double> offset) {
        const auto shadow = withPointerAt (overButton, [&] { return icon.shadow(); });
        EXPECT_NEAR (shadow.peakAlpha, alpha, 1) << what;
        EXPECT_NEAR (shadow.centre.x, centre.x + offset.x, 0.05) << what;
        EXPECT_NEAR (shadow.centre.y, centre.y + offset.y, 0.05) << what;
    };

    // (400, 400) is well away from the button at 100 to 160.
    const juce::Point<float> besideButton (400.0f, 400.0f);
    mouse (besideButton, {});
    // Away from the button: alpha 102 (0.4) and the resting offset (1, 1).
    const auto resting = withPointerAt (besideButton, [&] { return icon.shadow(); });
    EXPECT_NEAR (resting.peakAlpha, 102, 1) << "at rest";
    EXPECT_NEAR (resting.centre.x, centre.x + 1.0, 0.05) << "at rest";
    EXPECT_NEAR (resting.centre.y, centre.y + 1.0, 0.05) << "at rest";

    mouse (overButton, {});
    // Hover comes from the system pointer, which must also be over the button before the state is
    // read.
    ASSERT_TRUE (withPointerAt (overButton, [&] { return icon.button.isMouseOver(); }));
    expectShadow ("hovered", 153, { 1, 2 });

    // A left press on the button, so the shadow lies right under the image.
    mouse (overButton, left());
    ASSERT_TRUE (icon.button.isMouseButtonDown());
    expectShadow ("pressed with the left button: right beneath the image", 153, { 0, 0 });

    // Turned on during the press: alpha 204 (0.8) and still no offset.
    icon.button.setToggleState (true, juce::dontSendNotification);
    expectShadow ("pressed while on", 204, { 0, 0 });
    icon.button.setToggleState (false, juce::dontSendNotification);

    mouse (overButton, {});
    // The button is released before the right press, which counts as a secondary press.
    mouse (overButton, right());
    ASSERT_TRUE (icon.button.isMouseButtonDown());
    expectShadow ("pressed with the right button: resting offset", 153, { 1, 1 });

    mouse (overButton, {});
    // A left press with ctrl and alt held keeps the resting offset, as a right press does.
    mouse (overButton, left().withFlags (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
    expectShadow ("ctrl + alt click: resting offset", 153, { 1, 1 });
}

//==============================================================================
TEST_F (PluginLook, ButtonBackgroundShapes)
{
    juce::TextButton loose ("Loose"), onBar ("OnBar");
    vk::nure::ButtonBarComponent bar;
    editor.addAndMakeVisible (loose);
    editor.addAndMakeVisible (bar);
    bar.addAndMakeVisible (onBar);
    bar.setBounds (0, 0, 300, 60);
    // Both buttons at (0, 0) with the same size, so their pictures line up pixel for pixel.
    for (auto* b : { &loose, &onBar })
        b->setBounds (0, 0, 100, 40);

    const juce::Colour grey (0xff808080); // no saturation: the focus rule leaves it alone
    // A lambda that draws only the background of a button in grey, hovered and pressed as asked.
    auto draw = [&] (juce::Button& b, bool highlighted = false, bool down = false) { return render (100, 40, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, b, grey, highlighted, down); }); };

    // Not connected: inset by 1.5 with radius 5; only a button on a bar gets an outline.
    const auto plain = draw (loose);
    // The centre and column 2 lie inside the fill inset by 1.5.
    EXPECT_EQ (argb (plain.getPixelAt (50, 20)), argb (grey));
    EXPECT_EQ (argb (plain.getPixelAt (2, 20)), argb (grey));
    EXPECT_EQ (plain.getPixelAt (0, 20).getAlpha(), 0);
    // (1, 1) lies outside the rounded corner of radius 5.
    EXPECT_EQ (plain.getPixelAt (1, 1).getAlpha(), 0);

    const auto outlined = draw (onBar);
    EXPECT_EQ (argb (outlined.getPixelAt (50, 20)), argb (grey));
    // Column 1 of the button on a bar shows the bar's outline.
    EXPECT_EQ (argb (outlined.getPixelAt (1, 20)), "0xFF232323") << "the bar's own colour";
    // The loose button's fill starts at 1.5, so pixel 1 is half covered.
    EXPECT_NEAR (plain.getPixelAt (1, 20).getAlpha(), 128, 3) << "half a pixel of fill, no outline";

    // Pressing moves the fill further from grey than hovering does: contrasting 0.2 against 0.05.
    EXPECT_EQ (argb (draw (loose, false, true).getPixelAt (50, 20)), argb (grey.contrasting (0.2f)));
    EXPECT_EQ (argb (draw (loose, true, false).getPixelAt (50, 20)), argb (grey.contrasting (0.05f)));

    loose.setEnabled (false);
    // A disabled button's fill is drawn at half alpha.
    EXPECT_EQ (draw (loose).getPixelAt (50, 20).getAlpha(), 128);
    loose.setEnabled (true);

    // Connected on the left: full bounds, square left corners, outlined while on.
    loose.setConnectedEdges (juce::Button::ConnectedOnLeft);
    // Joined on the left, the background fills the whole bounds with square left corners.
    const auto connected = draw (loose);
    EXPECT_EQ (argb (connected.getPixelAt (0, 0)), argb (grey));
    EXPECT_EQ (argb (connected.getPixelAt (0, 39)), argb (grey));
    // The right corner, not joined, stays rounded and empty.
    EXPECT_EQ (connected.getPixelAt (99, 0).getAlpha(), 0) << "right corners stay round";
    EXPECT_EQ (argb (connected.getPixelAt (50, 0)), argb (grey)) << "no outline while off";

    loose.setToggleState (true, juce::dontSendNotification);
    // The outline in the top row turns light once the button is on.
    EXPECT_GT (draw (loose).getPixelAt (50, 0).getRed(), 0xa0) << "white outline while on";
}

TEST_F (PluginLookOnScreen, ButtonSaturationRisesWhileTheButtonOrAChildHasTheFocus)
{
    // 0xff806040: hue 30 degrees, saturation 0.5, brightness 128 / 255. Without the focus the
    // saturation becomes 0.45: G = 128 x (1 - 0.45 x 0.5) = 99.2, B = 128 x 0.55 = 70.4; with
    // it 0.65: G = 128 x (1 - 0.65 x 0.5) = 86.4, B = 128 x 0.35 = 44.8.
    const juce::Colour base (0xff806040), unfocused (0xff806346), focused (0xff80562d);

    juce::TextButton button ("Focus"), other ("Other");
    juce::Label inner;
    // Both buttons take the keyboard focus, so the focus can be moved from one to the other.
    for (auto* c : { (juce::Component*) &button, (juce::Component*) &other })
    {
        editor.addAndMakeVisible (*c);
        c->setWantsKeyboardFocus (true);
    }
    button.setBounds (0, 0, 100, 40);
    other.setBounds (0, 50, 100, 40);
    button.addAndMakeVisible (inner);
    inner.setBounds (0, 0, 10, 10);
    // The inner label takes the focus as well, to test a child of the button holding it.
    inner.setWantsKeyboardFocus (true);

    // Only the background of button in the base colour is drawn; the focus state decides its
    // saturation.
    auto centre = [&] { return render (100, 40, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, base, false, false); }).getPixelAt (50, 20); };

    // Before the window is in front, nothing has the focus and the saturation is lowered.
    EXPECT_TRUE (nearlyEqual (centre(), unfocused));

    // The grab keeps other windows from taking the focus while it is tested.
    const vk::test::XServerGrab grab; // nobody takes the focus meanwhile
    ASSERT_TRUE (vk::test::bringToFront (editor));
    // grabKeyboardFocus acts only when the window is in front, which the assert above secures.
    button.grabKeyboardFocus();
    ASSERT_TRUE (button.hasKeyboardFocus (false));
    EXPECT_TRUE (nearlyEqual (centre(), focused));

    // The focus moves from the button to a child within it.
    inner.grabKeyboardFocus();
    ASSERT_TRUE (inner.hasKeyboardFocus (false));
    EXPECT_TRUE (nearlyEqual (centre(), focused)) << "a child holding the focus counts";

    // Another button takes the focus, and the first goes back to its lower saturation.
    other.grabKeyboardFocus();
    ASSERT_TRUE (other.hasKeyboardFocus (false));
    EXPECT_TRUE (nearlyEqual (centre(), unfocused));
}

//==============================================================================
// Reference pictures (golden/README.md).
TEST_F (PluginLook, ComboBoxMatchesItsGoldenPicture)
{
    juce::ComboBox box;
    editor.addAndMakeVisible (box);
    box.setBounds (0, 0, 180, 32);
    box.addItemList ({ "Viridis", "Magma", "Inferno" }, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    // The text is centred, as part of what the reference picture holds.
    box.setJustificationType (juce::Justification::centred);

    // Drawn from the component, not from the screen.
    expectMatchesGolden (snapshot (box), "combo_box.png");
}

TEST_F (PluginLook, PopupItemsMatchTheirGoldenPicture)
{
    lf.editorWidth = 909; // menu font 25.97
    const int w = 220, h = 30;
    const juce::Colour purple (0xff9050c0);

    struct Item
    {
        const char* text;
        bool separator, active, highlighted, ticked, subMenu;
        const juce::Colour* colour;
        const char* shortcut;
    };
    // One item for each state the popup test checks, plus a shortcut, a submenu and an item of its
    // own colour.
    const Item items[] = {
        { "Viridis", false, true, false, false, false, nullptr, "" },
        { "Magma", false, true, false, true, false, nullptr, "" },
        { "Inferno", false, true, true, false, false, nullptr, "Ctrl+I" },
        { "Plasma", false, true, true, true, false, nullptr, "" },
        { "", true, true, false, false, false, nullptr, "" },
        { "More maps", false, true, false, false, true, nullptr, "" },
        { "Own colour", false, true, false, true, false, &purple, "" },
        { "Unavailable", false, false, false, false, false, nullptr, "" },
    };

    // The header row is 26 high, between the 3-pixel border and the first item.
    const int headerHeight = 26;
    // Eight rows of 30 plus the header and both borders give 26 + 240 + 6 = 272 pixels, though the
    // separator takes only 9 of its 30.
    const auto picture = render (w, headerHeight + h * (int) std::size (items) + 6, [&] (juce::Graphics& g) {
        // A menu inside the editor, as every menu of the plug-in is.
        lf.drawPopupMenuBackgroundWithOptions (g, w, g.getClipBounds().getHeight(),
                                               juce::PopupMenu::Options().withParentComponent (&editor));
        // The header sits inside the 3-pixel border all around.
        lf.drawPopupMenuSectionHeader (g, { 3, 3, w - 6, headerHeight }, "Colour map");
        int y = 3 + headerHeight;
        for (const auto& it : items)
        {
            // A separator gets 9 pixels in place of an item's 30.
            const auto itemHeight = it.separator ? 9 : h;
            lf.drawPopupMenuItem (g, { 3, y, w - 6, itemHeight }, it.separator, it.active, it.highlighted, it.ticked,
                                  it.subMenu, it.text, it.shortcut, nullptr, it.colour);
            // The next item starts right below this one, with no gap.
            y += itemHeight;
        }
    });

    expectMatchesGolden (picture, "popup_items.png");
}

TEST_F (PluginLook, ButtonSlidersMatchTheirGoldenPicture)
{
    juce::Component panel;
    editor.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 200, 88);

    // Both sliders use the same style and text box; they differ only in "reversed" and in their
    // values.
    juce::Slider normal (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow),
        reversed (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    for (auto* s : { &normal, &reversed })
    {
        s->getProperties().set ("buttonSlider", true);
        s->sendLookAndFeelChange(); // the text box is made by the look, which reads the property
        s->setRange (0.0, 100.0, 1.0);
        s->setTextValueSuffix (" %");
        panel.addAndMakeVisible (*s);
    }
    // Set after the text box was made, since only the bar's drawing reads it.
    reversed.getProperties().set ("reversed", true);
    normal.setBounds (0, 0, 200, 40);
    reversed.setBounds (0, 46, 200, 40);
    normal.setValue (60.0);
    reversed.setValue (25.0);

    // Taken from the panel, so both sliders and their text boxes are in one picture.
    expectMatchesGolden (snapshot (panel), "button_sliders.png");
}

// The Standalone's input level meter (Audio/MIDI Settings): lit blocks stand far out from unlit
// ones, and unlit ones from the window's background, so that the level reads at a glance; the
// last block lights red.
TEST_F (PluginLook, TheLevelMeterShowsItsLevelInBlocksThatStandOut)
{
    // 70 x 20 holds seven blocks, each about 9.4 pixels wide.
    constexpr int w = 70, h = 20, blocks = 7;
    const auto brightness = [] (juce::Colour c) { return c.getPerceivedBrightness(); };
    // The window's background brightness, from which unlit blocks must stand apart.
    const auto background = brightness (lf.findColour (juce::ResizableWindow::backgroundColourId));

    // Levels 0, 3/7 and 1 light 0, 3 and 7 blocks: none, some, and all including the last.
    for (const float level : { 0.0f, 3.0f / 7.0f, 1.0f })
    {
        SCOPED_TRACE (level);
        const auto picture = render (w, h, [&] (juce::Graphics& g) { lf.drawLevelMeter (g, w, h, level); });
        // The number of lit blocks: 7 x 3/7 = 3.
        const auto litBlocks = juce::roundToInt ((float) blocks * level);

        // The blocks' centres: seven equal slots inside a 2-pixel border.
        for (int i = 0; i < blocks; ++i)
        {
            // Centres at 2 + (i + 0.5) x 66 / 7: block 0 at about 6.7, read at 7, and block 6 at
            // about 63.3, read at 63.
            const auto c = picture.getPixelAt (juce::roundToInt (2.0f + ((float) i + 0.5f) * (float) (w - 4) / (float) blocks), h / 2);
            const auto what = "block " + std::to_string (i) + " " + c.toDisplayString (true).toStdString();

            if (i >= litBlocks)
            {
                // An unlit block must be dark, below 0.3 in perceived brightness.
                EXPECT_LT (brightness (c), 0.3f) << what << " unlit";
                // It must also differ from the background by more than 0.05 in brightness, so that
                // it can be seen against it.
                EXPECT_GT (std::abs (brightness (c) - background), 0.05f) << what << " unlit, lost in the background";
            }
            else if (i == blocks - 1)
            {
                // The last block, when lit, is strongly red: red above 200, green and blue below
                // 60.
                EXPECT_TRUE (c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60) << what << " lit, not red";
            }
            else
            {
                // Every other lit block must be bright, above 0.8.
                EXPECT_GT (brightness (c), 0.8f) << what << " lit, not light";
            }
        }
    }
}
