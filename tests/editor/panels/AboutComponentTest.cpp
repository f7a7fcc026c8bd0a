/*
 * Tests the About panel: its label texts, the format name taken from the wrapper that created the
 * processor, label placement at two window sizes, its reaction to a look-and-feel change, mouse
 * clicks on a shown window, and its painted pixels against stored pictures. Each test builds a
 * processor through createProcessorFor and a panel that covers a BareEditor of the window's size.
 * AboutOnScreen also puts the editor on the desktop and swaps the platform launcher for a
 * recorder, so clicks can be checked without opening anything.
 */
#include "editor/panels/AboutComponent.h"
#include "editor/look/PluginDefaultLookAndFeel.h"
#include "framework/platform/PlatformLauncher.h"
#include "processor/AudioPluginAudioProcessor.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEditor.h"
#include "tests/support/x11/DesktopMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using vk::nure::AboutComponent;
using vk::nure::AudioPluginAudioProcessor;

namespace
{
using Rect = juce::Rectangle<int>;

/** A processor made the way a plug-in wrapper makes it: the wrapper type is set while the factory
    runs, then reset. */
std::unique_ptr<juce::AudioProcessor> createProcessorFor (juce::AudioProcessor::WrapperType type)
{
    // The processor reads this wrapper type while it is constructed, so it must be set before
    // createPluginFilter runs; resetting it afterwards keeps processors made later from inheriting
    // the format.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** The look-and-feel's label calls take labels by non-const reference (they read only). */
juce::Label& mutableLabel (const juce::Label& label)
{
    // The panel's getters return const labels, and both getLabelFont and Component::getMouseCursor
    // are non-const, so the tests need this cast to call them.
    return const_cast<juce::Label&> (label);
}

vk::pluginCore::PluginProcessor& asPluginProcessor (juce::AudioProcessor& p)
{
    // A reference dynamic_cast throws std::bad_cast instead of returning null, so a processor of
    // another type fails the test at once.
    return dynamic_cast<vk::pluginCore::PluginProcessor&> (p);
}

/** The plug-in look as JUCE's default (as in the plug-in's window), the processor of a VST3
    build and the About panel over the whole of a bare editor of a window's size, shown. */
class About : public testing::Test
{
protected:
    // The defaults match the 1050 x 578 layout and picture cases.
    explicit About (int windowWidth = 1050, int windowHeight = 578)
        : editor (windowWidth, windowHeight)
    {
        // The panel is added without being made visible; tests that need it shown call setVisible
        // themselves.
        editor.addChildComponent (about);
        // Label bounds are read straight after this call, so the panel must lay out its labels
        // when its bounds are set.
        about.setBounds (editor.getLocalBounds());
    }

    // Members are built in declaration order: the look and the processor exist before the editor
    // and the panel, and the panel is destroyed before the processor it was given.
    std::shared_ptr<vk::nure::PluginDefaultLookAndFeel> look = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();
    std::unique_ptr<juce::AudioProcessor> processor = createProcessorFor (juce::AudioProcessor::wrapperType_VST3);
    vk::test::BareEditor editor;
    AboutComponent about { asPluginProcessor (*processor) };
};

/** The same window on the desktop, with a mouse that clicks through its peer, and the launcher
    replaced by a recorder. */
class AboutOnScreen : public About
{
protected:
    void SetUp() override
    {
        // The recorder joins each launch's arguments with "|" so one string holds a whole command,
        // and it reports true as the launch result.
        vk::pluginCore::PlatformLauncher::setLaunchFunctionForTesting ([this] (const juce::StringArray& arguments) {
            launches.add (arguments.joinIntoString ("|"));
            return true;
        });

        editor.setTopLeftPosition (40, 40);
        // addToDesktop creates a native peer; without one the desktop mouse has no window to click
        // through, hence the assertion below.
        editor.addToDesktop (0);
        editor.setVisible (true);
        ASSERT_NE (editor.getPeer(), nullptr);
        // Pending messages are run so the window is on screen before the mouse is built on it.
        vk::test::pumpMessagesFor (50);
        mouse = std::make_unique<vk::test::DesktopMouse> (editor);
    }

    void TearDown() override
    {
        // The pointer leaves the window before teardown, so no hover state remains when the window
        // goes.
        mouse->leaveWindow();
        mouse.reset();
        // The recorder captures this fixture, so it is removed before the fixture is destroyed.
        vk::pluginCore::PlatformLauncher::setLaunchFunctionForTesting ({});
        vk::test::pumpMessagesFor (20);
    }

    std::unique_ptr<vk::test::DesktopMouse> mouse;
    juce::StringArray launches;
};

// The web address comes from a build-time definition, so tests derive what they expect from it
// instead of a fixed host.
const juce::String webAddress (NURE_WEB_BASE_URL);
} // namespace

TEST_F (About, StartsHidden)
{
    // A fresh panel with no parent shows the panel's own initial visibility, untouched by the
    // fixture.
    AboutComponent another (asPluginProcessor (*processor));
    EXPECT_FALSE (another.isVisible());
}

TEST_F (About, ShowsNameVersionFormatCreditsCopyrightAndWebHost)
{
    EXPECT_EQ (about.getNameLabel().getText(), "NURE");
    EXPECT_EQ (about.getAboutTextLabel().getText(), "v1.1.0 - VST3");
    EXPECT_EQ (about.getCreditsLabel().getText(), "Nure by Vaskor");
    // CharPointer_UTF8 makes the escaped bytes be read as UTF-8 instead of the platform's narrow
    // encoding.
    EXPECT_EQ (about.getCopyrightLabel().getText(), juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 2025 Vaskor")));

    // Only the host of the configured address: no scheme, no path.
    const auto host = juce::URL (webAddress).getDomain();
    // An empty host would let the next two checks pass without meaning anything, so this stops the
    // test.
    ASSERT_TRUE (host.isNotEmpty());
    EXPECT_EQ (about.getWebLabel().getText(), host);
    EXPECT_FALSE (host.containsAnyOf (":/"));

    // The two large lines are scaled by the look from the window's body text size.
    EXPECT_EQ ((double) about.getNameLabel().getProperties()["fontScale"], 6.0);
    EXPECT_EQ ((double) about.getWebLabel().getProperties()["fontScale"], 2.0);

    for (auto* label : { &about.getNameLabel(), &about.getAboutTextLabel(), &about.getCreditsLabel() })
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (about.getCopyrightLabel().getJustificationType(), juce::Justification::bottomLeft);
    // A pointing-hand cursor marks the address as the only label that acts as a link.
    EXPECT_EQ (mutableLabel (about.getWebLabel()).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

namespace
{
struct FormatCase
{
    juce::AudioProcessor::WrapperType type;
    const char* format;
};

const FormatCase formatCases[] = {
    { juce::AudioProcessor::wrapperType_VST3, "VST3" },
    { juce::AudioProcessor::wrapperType_LV2, "LV2" },
    { juce::AudioProcessor::wrapperType_Standalone, "Standalone" },
};
} // namespace

TEST (AboutText, NamesTheFormatOfTheBuildInUse)
{
    // 1.1.0 is the project's version; the format is the wrapper that created the processor.
    ASSERT_STREQ (NURE_VERSION_STRING, "1.1.0");

    for (const auto& c : formatCases)
    {
        SCOPED_TRACE (c.format);
        const auto processor = createProcessorFor (c.type);
        // Confirms that the wrapper type reached the processor before its text is checked.
        ASSERT_EQ (processor->wrapperType, c.type);

        AboutComponent about (asPluginProcessor (*processor));
        EXPECT_EQ (about.getAboutTextLabel().getText(), juce::String ("v1.1.0 - ") + c.format);
    }
}

namespace
{
struct LayoutCase
{
    const char* name;
    int width, height;
    Rect copyright, name_, aboutText, credits;
    int webY, webHeight;
};

const LayoutCase layoutCases[] = {
    // m = 30, W = 1758, H = 940: u1 = 94, u2 = 75, u3 = 47. The name box starts at
    // 30 + 94 + 47 = 171; each text box overlaps the next by 94 / 3 = 31.
    { "1818 x 1000", 1818, 1000, { 30, 923, 1758, 47 }, { 30, 171, 1758, 282 }, { 30, 422, 1758, 75 }, { 30, 466, 1758, 150 }, 616, 75 },
    // m = 17, W = 1016, H = 544: u1 = 54, u2 = 43, u3 = 27; overlap 18.
    { "1050 x 578", 1050, 578, { 17, 534, 1016, 27 }, { 17, 98, 1016, 162 }, { 17, 242, 1016, 43 }, { 17, 267, 1016, 86 }, 353, 43 },
};
} // namespace

TEST (AboutLayout, LabelsTakeTheirPlacesAtTwoWindowSizes)
{
    const auto look = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();
    const auto processor = createProcessorFor (juce::AudioProcessor::wrapperType_VST3);

    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.name);
        vk::test::BareEditor editor (c.width, c.height);
        AboutComponent about (asPluginProcessor (*processor));
        editor.addChildComponent (about);
        about.setBounds (editor.getLocalBounds());

        EXPECT_EQ (about.getCopyrightLabel().getBounds(), c.copyright);
        EXPECT_EQ (about.getNameLabel().getBounds(), c.name_);
        EXPECT_EQ (about.getAboutTextLabel().getBounds(), c.aboutText);
        EXPECT_EQ (about.getCreditsLabel().getBounds(), c.credits);

        // The address is exactly as wide as its text in the font it is drawn with, centred.
        const auto& web = about.getWebLabel();
        // The font is asked of the same look that draws the label, so the width it gives is the
        // drawn width.
        const auto font = look->lookAndFeel.getLabelFont (mutableLabel (web));
        // Rounding up makes a fractional text width fit inside the label's whole-pixel width.
        const auto textWidth = (int) std::ceil (font.getStringWidthFloat (web.getText()));
        // The address font is 66 at a width of 1818 and scales with the width: at 1050 it is 66 x
        // 1050 / 1818, about 38.12.
        EXPECT_NEAR (font.getHeight(), 33.0f * 2.0f * (float) c.width / 1818.0f, 0.01f);
        EXPECT_EQ (web.getWidth(), textWidth);
        // Centred over the name box; integer division drops half a pixel of odd spare space.
        EXPECT_EQ (web.getX(), c.name_.getX() + (c.name_.getWidth() - textWidth) / 2);
        EXPECT_EQ (web.getY(), c.webY);
        EXPECT_EQ (web.getHeight(), c.webHeight);
    }
}

TEST (AboutLayout, AnAddressWiderThanThePanelStaysCentred)
{
    const auto look = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();
    const auto processor = createProcessorFor (juce::AudioProcessor::wrapperType_VST3);
    vk::test::BareEditor editor (1818, 1000);
    AboutComponent about (asPluginProcessor (*processor));
    editor.addChildComponent (about);
    // The panel is only 100 wide while the font still follows the 1818-wide editor, so the address
    // is wider than the panel and must overhang it on both sides.
    about.setBounds (0, 0, 100, 1000);

    const auto& web = about.getWebLabel();
    ASSERT_GT (web.getWidth(), 100);
    EXPECT_LT (web.getX(), 0);
    // The tolerance of 1 allows for the halving of an odd overhang.
    EXPECT_NEAR (web.getBounds().getCentreX(), 50, 1);
}

TEST_F (About, FollowsALookAndFeelChange)
{
    // The framework look sizes label text from the label's height, so the address narrows.
    const auto before = about.getWebLabel().getWidth();
    // The look lives on the stack, so it is detached below before it is destroyed at the end of
    // the test.
    vk::pluginCore::LookAndFeel frameworkLook;
    about.setLookAndFeel (&frameworkLook);
    const auto font = frameworkLook.getLabelFont (mutableLabel (about.getWebLabel()));
    EXPECT_EQ (about.getWebLabel().getWidth(), (int) std::ceil (font.getStringWidthFloat (about.getWebLabel().getText())));
    EXPECT_NE (about.getWebLabel().getWidth(), before);
    // With no look of its own, the panel falls back to its parent's look, so the address regains
    // its first width.
    about.setLookAndFeel (nullptr);
    EXPECT_EQ (about.getWebLabel().getWidth(), before);
}

//==============================================================================
namespace
{
struct ClickCase
{
    const char* name;
    // Points are computed from the laid-out panel, since label positions are known only after it
    // is sized.
    std::function<juce::Point<int> (const AboutComponent&)> where; ///< in the panel's coordinates
    int buttons;
    bool opensWebSite;
};

juce::Point<int> centreOf (const juce::Label& label)
{
    return label.getBounds().getCentre();
}

const ClickCase clickCases[] = {
    { "product name", [] (const AboutComponent& a) { return centreOf (a.getNameLabel()); },
      juce::ModifierKeys::leftButtonModifier, false },
    { "version", [] (const AboutComponent& a) { return centreOf (a.getAboutTextLabel()); },
      juce::ModifierKeys::leftButtonModifier, false },
    { "credits", [] (const AboutComponent& a) { return centreOf (a.getCreditsLabel()); },
      juce::ModifierKeys::leftButtonModifier, false },
    { "copyright", [] (const AboutComponent& a) { return a.getCopyrightLabel().getBounds().getBottomLeft() + juce::Point<int> (5, -5); },
      juce::ModifierKeys::leftButtonModifier, false },
    { "empty corner", [] (const AboutComponent&) { return juce::Point<int> (3, 3); },
      juce::ModifierKeys::leftButtonModifier, false },
    { "beside the address", [] (const AboutComponent& a) { return a.getWebLabel().getBounds().getCentre().withX (a.getWebLabel().getX() - 10); },
      juce::ModifierKeys::leftButtonModifier, false },
    { "right click", [] (const AboutComponent& a) { return centreOf (a.getNameLabel()); },
      juce::ModifierKeys::rightButtonModifier, false },
    { "web address", [] (const AboutComponent& a) { return centreOf (a.getWebLabel()); },
      juce::ModifierKeys::leftButtonModifier, true },
};
} // namespace

TEST_F (AboutOnScreen, AnyClickHidesItAndOnlyTheAddressOpensTheSite)
{
    for (const auto& c : clickCases)
    {
        SCOPED_TRACE (c.name);
        // Each click hides the panel, so every case clears the record and shows the panel again.
        launches.clear();
        about.setVisible (true);
        ASSERT_TRUE (about.isShowing());

        mouse->click (about, c.where (about), juce::ModifierKeys (c.buttons));

        EXPECT_FALSE (about.isVisible());
        if (c.opensWebSite)
            EXPECT_EQ (launches, juce::StringArray ("xdg-open|" + juce::URL (webAddress).toString (true)));
        else
            EXPECT_TRUE (launches.isEmpty()) << launches.joinIntoString (", ");
    }
}

TEST_F (AboutOnScreen, AClickOnTheAddressHidesThePanelAtThePress)
{
    about.setVisible (true);
    const auto& web = about.getWebLabel();

    // Only the press is sent at first, to show that hiding and launching both happen at the press.
    mouse->press (about, centreOf (web));
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (launches.size(), 1);
    // The release lands on a hidden panel and must not launch a second time.
    mouse->release (about, centreOf (web));
    EXPECT_EQ (launches.size(), 1) << "the site opens once";
}

//==============================================================================
namespace
{
struct PictureCase
{
    const char* file;
    int width, height;
};

const PictureCase pictureCases[] = {
    { "about_1050x578.png", 1050, 578 },
    { "about_1818x1000.png", 1818, 1000 },
};
} // namespace

TEST (AboutPicture, MatchesItsGoldenPictures)
{
    // The pictures show the default server's host; a build configured for another server
    // draws another address.
    if (juce::URL (webAddress).getDomain() != "www.vaskor.invalid")
        GTEST_SKIP() << "the pictures show the default web address";

    const auto look = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();
    const auto processor = createProcessorFor (juce::AudioProcessor::wrapperType_VST3);

    for (const auto& c : pictureCases)
    {
        SCOPED_TRACE (c.file);
        vk::test::BareEditor editor (c.width, c.height);
        AboutComponent about (asPluginProcessor (*processor));
        editor.addAndMakeVisible (about);
        about.setBounds (editor.getLocalBounds());

        // The image starts cleared to transparent, so only what the editor paints shows up in it.
        juce::Image picture (juce::Image::ARGB, c.width, c.height, true);
        {
            // The Graphics context is closed before the image is saved or compared, so all drawing
            // has reached it.
            juce::Graphics g (picture);
            editor.paintEntireComponent (g, false);
        }

        // The pictures are found next to this source file, wherever the test is run from.
        const auto file = juce::File (__FILE__).getSiblingFile ("golden").getChildFile (c.file);
        if (vk::test::updatingGoldenImages())
        {
            ASSERT_TRUE (vk::test::writeGoldenImage (picture, file));
            // When rewriting, there is nothing to compare against, so the comparison is skipped.
            continue;
        }
        EXPECT_TRUE (vk::test::matchesGoldenImage (picture, file));
    }

    // A rewrite run is reported as skipped so that it is never mistaken for a passing comparison.
    if (vk::test::updatingGoldenImages())
        GTEST_SKIP() << "rewrote the About pictures";
}
