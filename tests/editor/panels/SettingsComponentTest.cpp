/*
 * Tests the settings side panel of the plug-in editor, driven through PanelTestEditor and a real
 * processor. The tests check the exact bounds of the panel's children at several sizes, along with
 * their order, visibility, style properties, painting, tooltips and button images. They also check
 * that every control sends one begin/set/end gesture, follows automation set from another thread,
 * and reads typed text the same way in two locales. The colour-map box, preview, arrows and popup
 * must keep the preferred map in the global settings. Each test gets a fresh processor and a 1050
 * by 578 editor, and TearDown destroys the editor before the processor.
 */
#include "editor/look/Icons.h"
#include "editor/panels/ColourMapMenuItem.h"
#include "engine/colour/ColourMap.h"
#include "framework/gui/controls/ComponentIgnoringRightButton.h"
#include "processor/LocalisedStringsManager.h"
#include "tests/editor/panels/PanelTestSupport.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using namespace vk::nure;
using vk::test::automate;
using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;
using vk::test::valueOf;
namespace ids = vk::pluginCore::GlobalSettingsIDs;

/** A direct child of the window that is one of JUCE's popup-menu windows. */
juce::Component* findOpenMenu (juce::Component& window)
{
    // Matches on the runtime type name containing "MenuWindow" rather than on a cast, and only
    // among visible direct children, so a menu window that has been hidden counts as closed.
    for (auto* child : window.getChildren())
        if (juce::String (typeid (*child).name()).contains ("MenuWindow") && child->isVisible())
            return child;
    // Callers poll on this: nullptr means no popup is open yet, or it has gone.
    return nullptr;
}

// Pre-order depth-first walk that collects every component under root, root included, that casts
// to Type; the walk is held in a std::function so the lambda can call itself.
template <typename Type>
juce::Array<Type*> findAll (juce::Component& root)
{
    juce::Array<Type*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        if (auto* t = dynamic_cast<Type*> (&c))
            found.add (t);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return found;
}

/** The text box of a value-bar slider (the label that covers it). */
juce::Label& textBoxOf (juce::Slider& slider)
{
    // The first Label child found is taken as the text box.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;

    // Throwing instead of returning a dangling reference makes a test fail loudly when a slider
    // has no text box.
    throw std::runtime_error ("slider without text box");
}

/** Types text into a slider's text box and presses return. */
void typeInto (juce::Slider& slider, const juce::String& text)
{
    // Showing the editor creates the TextEditor that takes the text; hideEditor (false) then keeps
    // its contents, which commits the text as a return key press would.
    auto& box = textBoxOf (slider);
    box.showEditor();
    auto* editor = box.getCurrentTextEditor();
    // ASSERT in a void helper returns from the helper only, so the calling test goes on with the
    // value unchanged and fails on its own checks.
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    box.hideEditor (false);
}

// Fixture shared by every test: a processor plus an editor whose settings member is the panel
// under test.
class SettingsPanel : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = vk::test::makeProcessor();
        // 1050 by 578 is the window size the first layout test measures, where the panel is 241
        // wide.
        open (1050, 578);
    }

    void TearDown() override
    {
        // Popups are closed first, and 10 ms of messages are pumped so the dismissal finishes
        // while the editor still exists.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (10);
        // The editor is built on *processor, so it goes first.
        editor.reset();
        processor.reset();
    }

    void open (int width, int height)
    {
        // The old editor is destroyed before the new one is built, so there are never two editors
        // on the same processor.
        editor.reset();
        editor = std::make_unique<vk::test::PanelTestEditor> (*processor, width, height);
    }

    SettingsComponent& panel() { return editor->settings; }

    juce::String preferredMap() const
    {
        // Reads the stored preferred map from a new global settings object; the tests expect the
        // map index plus one, as a string.
        return vk::pluginCore::PluginGlobalSettings().getTree().getProperty (ids::preferedMap).toString();
    }

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<vk::test::PanelTestEditor> editor;
};

using Bounds = std::map<juce::String, juce::Rectangle<int>>;

// Snapshot of all 24 child bounds, keyed by member name, in the panel's own coordinates.
Bounds childBounds (SettingsComponent& s)
{
    return { { "settingsTitle", s.settingsTitle.getBounds() },
             { "menuButton", s.menuButton.getBounds() },
             { "analysisTitle", s.analysisTitle.getBounds() },
             { "modeButtons", s.modeButtons.getBounds() },
             { "fftSizeLabel", s.fftSizeLabel.getBounds() },
             { "fftSizeControl", s.fftSizeControl.getBounds() },
             { "displayTitle", s.displayTitle.getBounds() },
             { "retinaLabel", s.retinaLabel.getBounds() },
             { "drawModeButtons", s.drawModeButtons.getBounds() },
             { "scaleLabel", s.scaleLabel.getBounds() },
             { "freqScaleControl", s.freqScaleControl.getBounds() },
             { "rulerControl", s.rulerControl->getBounds() },
             { "speedLabel", s.speedLabel.getBounds() },
             { "speedSlider", s.speedSlider.getBounds() },
             { "maxFreqLabel", s.maxFreqLabel.getBounds() },
             { "maxFreqSlider", s.maxFreqSlider.getBounds() },
             { "minFreqLabel", s.minFreqLabel.getBounds() },
             { "minFreqSlider", s.minFreqSlider.getBounds() },
             { "colourTitle", s.colourTitle.getBounds() },
             { "colourMapControl", s.colourMapControl.getBounds() },
             { "colourArrows", s.colourArrows.getBounds() },
             { "colourMapPreview", s.colourMapPreview.getBounds() },
             { "floorSlider", s.floorSlider.getBounds() },
             { "ceilingSlider", s.ceilingSlider.getBounds() } };
}

void expectBounds (SettingsComponent& s, const Bounds& expected)
{
    const auto actual = childBounds (s);
    // Equal sizes ensure the expected table names every child; a misspelt name would then throw
    // from at().
    ASSERT_EQ (actual.size(), expected.size());
    for (const auto& [name, rect] : expected)
        EXPECT_EQ (actual.at (name), rect) << name;
}
} // namespace

//==============================================================================
TEST_F (SettingsPanel, ChildrenOnTheDesignGridAtTwoWindowSizes)
{
    // x and y floored, width and height rounded to nearest (ties to even); the ruler switch
    // then ends where the draw-mode bar ends.
    ASSERT_EQ (panel().getBounds(), juce::Rectangle<int> (52, 0, 241, 578));
    // Bounds on a 241 by 578 panel; for example, the ruler switch at x 202 and width 18 ends at
    // 220, as does the draw-mode bar at 20 + 200.
    expectBounds (panel(), { { "settingsTitle", { 12, 15, 184, 35 } },
                             { "menuButton", { 119, 20, 28, 27 } },
                             { "analysisTitle", { 18, 68, 222, 23 } },
                             { "modeButtons", { 20, 101, 200, 35 } },
                             { "fftSizeLabel", { 0, 145, 110, 32 } },
                             { "fftSizeControl", { 119, 145, 101, 32 } },
                             { "displayTitle", { 18, 200, 222, 23 } },
                             { "retinaLabel", { 89, 200, 24, 23 } },
                             { "drawModeButtons", { 20, 232, 200, 35 } },
                             { "scaleLabel", { 0, 276, 110, 32 } },
                             { "freqScaleControl", { 119, 276, 79, 32 } },
                             { "rulerControl", { 202, 276, 18, 32 } },
                             { "speedLabel", { 0, 318, 110, 23 } },
                             { "speedSlider", { 119, 318, 102, 23 } },
                             { "maxFreqLabel", { 0, 347, 110, 23 } },
                             { "maxFreqSlider", { 119, 347, 102, 23 } },
                             { "minFreqLabel", { 0, 377, 110, 23 } },
                             { "minFreqSlider", { 119, 377, 102, 23 } },
                             { "colourTitle", { 18, 423, 222, 23 } },
                             { "colourMapControl", { 20, 455, 152, 32 } },
                             { "colourArrows", { 175, 458, 44, 25 } },
                             { "colourMapPreview", { 20, 497, 200, 25 } },
                             { "floorSlider", { 20, 527, 50, 23 } },
                             { "ceilingSlider", { 170, 527, 50, 23 } } });

    // At 1818 by 1000 the panel becomes 418 wide, and the children scale by about 1000 / 578 ≈
    // 1.73: the 184-wide title becomes 319.
    open (1818, 1000);
    ASSERT_EQ (panel().getBounds(), juce::Rectangle<int> (90, 0, 418, 1000));
    expectBounds (panel(), { { "settingsTitle", { 21, 27, 319, 60 } },
                             { "menuButton", { 207, 36, 48, 46 } },
                             { "analysisTitle", { 32, 119, 386, 40 } },
                             { "modeButtons", { 35, 175, 347, 60 } },
                             { "fftSizeLabel", { 0, 251, 190, 56 } },
                             { "fftSizeControl", { 206, 251, 176, 56 } },
                             { "displayTitle", { 32, 347, 386, 40 } },
                             { "retinaLabel", { 155, 347, 42, 40 } },
                             { "drawModeButtons", { 35, 403, 347, 60 } },
                             { "scaleLabel", { 0, 479, 190, 56 } },
                             { "freqScaleControl", { 206, 479, 137, 56 } },
                             { "rulerControl", { 351, 479, 31, 56 } },
                             { "speedLabel", { 0, 551, 190, 39 } },
                             { "speedSlider", { 206, 551, 177, 39 } },
                             { "maxFreqLabel", { 0, 602, 190, 39 } },
                             { "maxFreqSlider", { 206, 602, 177, 39 } },
                             { "minFreqLabel", { 0, 653, 190, 39 } },
                             { "minFreqSlider", { 206, 653, 177, 39 } },
                             { "colourTitle", { 32, 732, 386, 40 } },
                             { "colourMapControl", { 35, 788, 263, 56 } },
                             { "colourArrows", { 304, 794, 76, 44 } },
                             { "colourMapPreview", { 35, 860, 347, 44 } },
                             { "floorSlider", { 35, 912, 86, 39 } },
                             { "ceilingSlider", { 295, 912, 86, 39 } } });

    // A panel where many sizes fall on halves: every one of them goes to the even neighbour.
    panel().setBounds (0, 0, 201, 500);
    expectBounds (panel(), { { "settingsTitle", { 10, 13, 154, 30 } },
                             { "menuButton", { 100, 18, 23, 23 } },
                             { "analysisTitle", { 15, 59, 186, 20 } },
                             { "modeButtons", { 17, 87, 167, 30 } },
                             { "fftSizeLabel", { 0, 125, 91, 28 } },
                             { "fftSizeControl", { 99, 125, 84, 28 } },
                             { "displayTitle", { 15, 173, 186, 20 } },
                             { "retinaLabel", { 75, 173, 20, 20 } },
                             { "drawModeButtons", { 17, 201, 167, 30 } },
                             { "scaleLabel", { 0, 239, 91, 28 } },
                             { "freqScaleControl", { 99, 239, 66, 28 } },
                             { "rulerControl", { 169, 239, 15, 28 } },
                             { "speedLabel", { 0, 275, 91, 20 } },
                             { "speedSlider", { 99, 275, 85, 20 } },
                             { "maxFreqLabel", { 0, 301, 91, 20 } },
                             { "maxFreqSlider", { 99, 301, 85, 20 } },
                             { "minFreqLabel", { 0, 326, 91, 20 } },
                             { "minFreqSlider", { 99, 326, 85, 20 } },
                             { "colourTitle", { 15, 366, 186, 20 } },
                             { "colourMapControl", { 17, 394, 126, 28 } },
                             { "colourArrows", { 146, 397, 36, 22 } },
                             { "colourMapPreview", { 17, 430, 167, 22 } },
                             { "floorSlider", { 17, 456, 42, 20 } },
                             { "ceilingSlider", { 142, 456, 42, 20 } } });
}

TEST_F (SettingsPanel, ChildrenLieInTheirOrderAndOnlyTheRetinaLabelStartsHidden)
{
    auto& s = panel();
    // 24 children, the same ones childBounds lists.
    EXPECT_EQ (s.getNumChildComponents(), 24);
    EXPECT_TRUE (s.isOpaque());

    // The index in the child list is the z-order, so a higher index paints in front.
    auto z = [&s] (juce::Component& c) { return s.getIndexOfChildComponent (&c); };
    EXPECT_GT (z (s.retinaLabel), z (s.displayTitle)) << "\"2x\" lies in front of its title";
    EXPECT_GT (z (s.menuButton), z (s.settingsTitle));
    // 23 is the last index, so the menu button lies in front of everything.
    EXPECT_EQ (z (s.menuButton), 23);

    // The retina label is the only child that starts hidden.
    for (auto* child : s.getChildren())
        EXPECT_EQ (child->isVisible(), child != &s.retinaLabel);

    EXPECT_EQ (s.settingsTitle.getText(), "Settings");
    // The "cat" property tags the text category: 0 for the panel title, 1 for section titles, 3
    // for field labels and 4 for value-bar text.
    EXPECT_EQ ((int) s.settingsTitle.getProperties()["cat"], 0);
    for (auto* title : { &s.analysisTitle, &s.displayTitle, &s.colourTitle })
        EXPECT_EQ ((int) title->getProperties()["cat"], 1);

    for (auto* label : { &s.scaleLabel, &s.speedLabel, &s.minFreqLabel, &s.maxFreqLabel, &s.fftSizeLabel })
    {
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xffd0d0d0));
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredRight);
        EXPECT_EQ ((int) label->getProperties()["cat"], 3);
    }

    // "numCol" differs per box: 2 for the FFT sizes and 3 for the colour maps, which matches the
    // three swatch columns counted in the popup test.
    EXPECT_EQ ((int) s.fftSizeControl.getComboBox().getProperties()["numCol"], 2);
    EXPECT_EQ ((int) s.colourMapControl.box.getProperties()["numCol"], 3);
    for (auto* control : { &s.speedSlider, &s.minFreqSlider, &s.maxFreqSlider, &s.floorSlider, &s.ceilingSlider })
    {
        auto& slider = control->getSlider();
        EXPECT_TRUE ((bool) slider.getProperties()["buttonSlider"]);
        // Only the min-frequency and floor sliders are marked reversed.
        EXPECT_EQ ((bool) slider.getProperties()["reversed"], control == &s.minFreqSlider || control == &s.floorSlider);
        EXPECT_EQ ((int) textBoxOf (slider).getProperties()["cat"], 4) << "the value bar's small text";
        EXPECT_EQ (slider.getBounds(), control->getLocalBounds()) << "no title: the slider fills its control";
    }
}

TEST_F (SettingsPanel, PaintsItsBackgroundWithADarkLineAtTheRight)
{
    auto& s = panel();
    s.setColour (SettingsComponent::backgroundColourId, juce::Colour (0xff445566));
    // A cleared ARGB image; the Graphics object is scoped so that drawing has finished before
    // pixels are read.
    juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
    {
        juce::Graphics g (image);
        s.paint (g);
    }
    // The column before last shows the background colour, while the last column, top row included,
    // is the dark line.
    EXPECT_EQ (image.getPixelAt (s.getWidth() - 2, 300), juce::Colour (0xff445566));
    EXPECT_EQ (image.getPixelAt (s.getWidth() - 1, 300), juce::Colour (0xff1a1a1a));
    EXPECT_EQ (image.getPixelAt (s.getWidth() - 1, 0), juce::Colour (0xff1a1a1a));
}

namespace
{
/** For the length of a test: a language in which every text of the panel has a translation
    ("Speed" reads "T:Speed"); then the plug-in's own texts for the system language again. */
class ScopedTestLanguage
{
public:
    // Builds a mapping text with one "key" = "T:key" line per panel text, so any translated string
    // is recognisable by its "T:" prefix.
    ScopedTestLanguage()
    {
        juce::String text ("language: Test\n");
        for (const auto* key : { "Settings", "Analysis", "Display", "Colour", "Scale", "FFT Size", "Speed", "Min Freq",
                                 "Max Freq", "Ruler Hidden", "Ruler Visible", "Open online manual" })
            text << "\"" << key << "\" = \"T:" << key << "\"\n";
        // JUCE's setCurrentMappings takes ownership of the new LocalisedStrings object.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, false));
    }

    ~ScopedTestLanguage() { vk::nure::LocalisedStringsManager restore; }
};

juce::String argb (juce::Colour c)
{
    // toDisplayString (true) includes alpha, giving eight upper-case hex digits such as
    // "0xFF808080".
    return "0x" + c.toDisplayString (true);
}

/** The fill colour of a button image (a path drawable), or "none". */
juce::String fillOf (const juce::Drawable* image)
{
    auto* path = dynamic_cast<const juce::DrawablePath*> (image);
    // "none" covers a null image and any drawable that is not a path.
    return path != nullptr ? argb (path->getFill().colour) : juce::String ("none");
}

bool showsPath (const juce::Drawable* image, const juce::Path& expected)
{
    auto* path = dynamic_cast<const juce::DrawablePath*> (image);
    // True only for a path drawable whose path equals the expected icon.
    return path != nullptr && path->getPath() == expected;
}
} // namespace

TEST_F (SettingsPanel, TitlesAndFieldLabelsAreShownAsWrittenWhileTooltipsAreTranslated)
{
    const ScopedTestLanguage language;
    // The editor is reopened after the language is set, so the panel is built under it.
    open (1050, 578);
    auto& s = panel();

    const std::pair<juce::Label*, const char*> labels[] = {
        { &s.settingsTitle, "Settings" },
        { &s.analysisTitle, "Analysis" },
        { &s.displayTitle, "Display" },
        { &s.colourTitle, "Colour" },
        { &s.scaleLabel, "Scale" },
        { &s.fftSizeLabel, "FFT Size" },
        { &s.speedLabel, "Speed" },
        { &s.minFreqLabel, "Min Freq" },
        { &s.maxFreqLabel, "Max Freq" },
    };
    for (const auto& [label, text] : labels)
    {
        EXPECT_EQ (label->getText(), text);
        // Names stay empty as well, so no translated or untranslated text sits in the component
        // name.
        EXPECT_TRUE (label->getName().isEmpty()) << text;
    }

    EXPECT_EQ (s.menuButton.getTooltip(), "T:Open online manual");

    // (The switch says what it shows from its first state report on.)
    auto* ruler = s.rulerControl->getButton();
    // Switching on, off and on again checks that the tooltip follows each state change in both
    // directions.
    for (const auto on : { true, false, true })
    {
        automate (*processor, "ruler", on ? 1.0f : 0.0f);
        EXPECT_EQ (ruler->getTooltip(), on ? "T:Ruler Visible" : "T:Ruler Hidden");
    }
}

TEST_F (SettingsPanel, TheRulerSwitchIsAGreyIconThatLightsUpAndLeavesRightClicksToTheHost)
{
    auto& s = panel();
    // getButton gives a plain button; the cast checks that it is a DrawableButton before its
    // images are inspected.
    auto* ruler = dynamic_cast<juce::DrawableButton*> (s.rulerControl->getButton());
    ASSERT_NE (ruler, nullptr);
    // The switch must be of the type that ignores right clicks, which the click test below relies
    // on.
    EXPECT_NE ((dynamic_cast<vk::pluginCore::ComponentIgnoringRightButton<juce::DrawableButton>*> (ruler)), nullptr);
    EXPECT_TRUE (ruler->getName().isEmpty());
    EXPECT_EQ (ruler->getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_TRUE (ruler->getClickingTogglesState());
    EXPECT_EQ (ruler->getEdgeIndent(), 2);
    EXPECT_EQ (s.rulerControl->getParameterID(), "ruler");

    // Off: grey, brighter by 0.3 under the mouse (255 - (255 - 0x80) x 0.7 = 0x9d); on: light.
    const auto icon = createRulerIcon();
    automate (*processor, "ruler", 0.0f);
    EXPECT_TRUE (showsPath (ruler->getNormalImage(), icon));
    EXPECT_EQ (fillOf (ruler->getNormalImage()), "0xFF808080");
    EXPECT_EQ (fillOf (ruler->getOverImage()), "0xFF9D9D9D");
    // Off, the down image already uses the on colour.
    EXPECT_EQ (fillOf (ruler->getDownImage()), "0xFFEEEEEE") << "a press shows the on look";

    automate (*processor, "ruler", 1.0f);
    EXPECT_TRUE (showsPath (ruler->getNormalImage(), icon));
    EXPECT_EQ (fillOf (ruler->getNormalImage()), "0xFFEEEEEE");
    EXPECT_EQ (fillOf (ruler->getOverImage()), "0xFFEEEEEE");

    // A right click on it changes nothing; a left click switches the ruler off.
    vk::test::OnScreen screen (*editor);
    // After a right click, pending messages are handled once, and the parameter must still be on.
    screen.click (*ruler, vk::test::OnScreen::right());
    vk::test::handlePendingMessages();
    EXPECT_EQ (valueOf (*processor, "ruler"), 1.0f);
    screen.click (*ruler);
    // A left click reaches the parameter through messages, so the test pumps until the value is
    // off.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf (*processor, "ruler") == 0.0f; }));
}

TEST_F (SettingsPanel, TheMenuButtonIsALightIconOnARoundedBackgroundThatActsAtThePress)
{
    auto& b = panel().menuButton;
    EXPECT_TRUE (b.getName().isEmpty());
    EXPECT_EQ (b.getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_EQ (b.getEdgeIndent(), 6);
    // Triggered on mouse down, the button acts at the press rather than the release.
    EXPECT_TRUE (b.getTriggeredOnMouseDown());
    // The "bg" property marks this button for the rounded background.
    EXPECT_TRUE ((bool) b.getProperties()["bg"]);
    EXPECT_EQ (b.getTooltip(), "Open online manual");

    const auto icon = createMenuIcon();
    // Only the normal image depends on the toggle state (D3 off, EE on); the over and down images
    // are EE either way.
    for (const auto on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        b.setToggleState (on, juce::dontSendNotification);
        EXPECT_TRUE (showsPath (b.getNormalImage(), icon));
        EXPECT_EQ (fillOf (b.getNormalImage()), on ? "0xFFEEEEEE" : "0xFFD3D3D3");
        EXPECT_EQ (fillOf (b.getOverImage()), "0xFFEEEEEE");
        EXPECT_EQ (fillOf (b.getDownImage()), "0xFFEEEEEE");
    }
    // The toggle state is put back after the loop.
    b.setToggleState (false, juce::dontSendNotification);

    // No image of its own when disabled: the normal one is shown, faded.
    auto shown = [&b]() -> juce::Drawable* {
        for (auto* child : b.getChildren())
            if (auto* d = dynamic_cast<juce::Drawable*> (child))
                return d;
        return nullptr;
    };
    b.setEnabled (false);
    ASSERT_NE (shown(), nullptr);
    EXPECT_EQ (shown(), b.getNormalImage());
    // Disabled, the shown image is the normal one at alpha 0.4.
    EXPECT_FLOAT_EQ (shown()->getAlpha(), 0.4f);
    b.setEnabled (true);
}

TEST_F (SettingsPanel, TheEditorsMoveDetectorOffersTwoTimesOnlyAtAnEvenDisplayScale)
{
    // The guard resets the global scale even when an assertion ends the test early, because the
    // scale is shared by everything that follows.
    struct ScaleReset
    {
        ~ScaleReset() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
    } scaleReset;

    vk::test::OnScreen screen (*editor);
    auto& detector = *editor->getMoveDetector();
    // The timer is stopped so that only the explicit timerCallback calls tick the detector, which
    // makes each step deterministic.
    detector.stopTimer();
    // A first tick at scale 1 must leave the label hidden.
    detector.timerCallback();
    ASSERT_FALSE (panel().retinaLabel.isVisible()) << "a display scale of 1";

    // The window moves onto a display scaled by 2: the detector's next tick tells the panel.
    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    // The scale and a new window position are both set before the tick that should notice them.
    editor->setTopLeftPosition (20, 20);
    detector.timerCallback();
    EXPECT_TRUE (panel().retinaLabel.isVisible());

    {
        // A panel built meanwhile learns the state as it registers.
        SettingsComponent another (*editor, *processor);
        EXPECT_TRUE (another.retinaLabel.isVisible());
    }

    // Scaled by 1.5: no "2x". (The panel built above has gone and is told nothing.)
    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
    editor->setTopLeftPosition (30, 30);
    detector.timerCallback();
    // 1.5 is not an even integer, so the label hides again on the next tick.
    EXPECT_FALSE (panel().retinaLabel.isVisible());
}

//==============================================================================
TEST_F (SettingsPanel, EveryControlDrivesItsParameterAsOneGesture)
{
    auto& s = panel();
    vk::test::OnScreen screen (*editor);
    // Calling evenIntegerScaleChanged directly, with no source, makes the retina label visible so
    // the hiDPI cases can click it.
    s.evenIntegerScaleChanged (nullptr, true); // "2x" only shows at an even display scale

    using Keys = juce::ModifierKeys;
    const auto left = vk::test::OnScreen::left();

    // One row per interaction: the parameter id, the action, and a check on the values before and
    // after.
    struct Case
    {
        const char* id;
        std::function<void()> drive;
        std::function<bool (float before, float after)> expected;
    };

    // becomes builds a check for an exact final value, whatever the value was before.
    auto becomes = [] (float v) { return [v] (float, float after) { return after == v; }; };
    auto rises = [] (float before, float after) { return after > before; };
    auto falls = [] (float before, float after) { return after < before; };
    // Drags vertically from the slider by dy pixels; in this table a negative dy always expects a
    // rise and a positive one a fall, reversed sliders included.
    auto drag = [&] (vk::pluginCore::PluginSliderControl& c, int dy) { return [&c, dy, &screen, left] { screen.click (c.getSlider(), left, { 0, dy }); }; };

    // Combo ids are index plus one: FFT id 5 gives 4 and colour id 6 gives 5. The arrow row
    // depends on the row before it leaving magma (5); next then gives 8.
    const Case cases[] = {
        { "mode", [&] { screen.click (*s.modeButtons.getButton (0)); }, becomes (0.0f) },
        { "drawMode", [&] { screen.click (*s.drawModeButtons.getButton (1)); }, becomes (1.0f) },
        { "fftSize", [&] { s.fftSizeControl.getComboBox().setSelectedId (5); }, becomes (4.0f) },
        { "freqScale", [&] { s.freqScaleControl.getComboBox().setSelectedId (1); }, becomes (0.0f) },
        { "ruler", [&] { screen.click (*s.rulerControl); }, becomes (1.0f) },
        { "speed", drag (s.speedSlider, -40), rises },
        { "maxFreq", drag (s.maxFreqSlider, 30), falls },
        { "minFreq", drag (s.minFreqSlider, -30), rises },
        { "floor", drag (s.floorSlider, -30), rises },
        { "ceiling", drag (s.ceilingSlider, 30), falls },
        { "colourMap", [&] { s.colourMapControl.box.setSelectedId (6); }, becomes (5.0f) },
        { "colourMap", [&] { screen.click (s.colourArrows.nextButton); }, becomes (8.0f) }, // magma, then mako
        { "hiDPI", [&] { screen.click (s.retinaLabel, vk::test::OnScreen::right()); }, becomes (1.0f) },
        { "hiDPI", [&] { screen.click (s.retinaLabel, left.withFlags (Keys::ctrlModifier | Keys::altModifier)); },
          becomes (0.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The value before is read before the recorder attaches, so reading it records nothing.
        const auto before = valueOf (*processor, c.id);
        // From here on, the recorder logs begin, set and end calls for each parameter.
        vk::test::HostRecorder host (*processor);
        c.drive();
        // Pumping stops once this parameter's events end with its "end"; on a timeout every
        // recorded event is printed.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return host.eventsFor (c.id).endsWith ("end " + juce::String (c.id)); }))
            << host.allEvents();
        vk::test::handlePendingMessages();
        const auto id = juce::String (c.id);
        // Exactly one gesture holding exactly one set: a repeated begin or a second set would fail
        // this.
        EXPECT_EQ (host.eventsFor (id), "begin " + id + ", set " + id + ", end " + id);
        EXPECT_TRUE (c.expected (before, valueOf (*processor, id))) << before << " -> " << valueOf (*processor, id);
    }
}

TEST_F (SettingsPanel, EveryControlFollowsAutomationFromTheHostsThread)
{
    auto& s = panel();
    // All values are automated from a separate thread and joined before polling, so the widgets
    // can only catch up while messages are pumped below.
    std::thread host ([this] {
        // An FFT value of 5 reads "8192" in the box, and colour map 2 reads "viridis".
        for (const auto& [id, value] : std::map<juce::String, float> {
                 { "mode", 0.0f }, { "drawMode", 1.0f }, { "fftSize", 5.0f }, { "freqScale", 0.0f }, { "ruler", 1.0f }, { "speed", 10.0f }, { "maxFreq", 40.0f }, { "minFreq", 20.0f }, { "floor", -70.0f }, { "ceiling", -10.0f }, { "colourMap", 2.0f }, { "hiDPI", 1.0f } })
            automate (*processor, id, value);
    });
    host.join();

    // The slider holds a double and the parameter a float, hence the 1e-3 tolerance.
    const auto at = [] (vk::pluginCore::PluginSliderControl& c, double v) { return std::abs (c.getSlider().getValue() - v) < 1e-3; };
    const auto shown = [&] {
        return s.modeButtons.getButton (0)->getToggleState() && s.drawModeButtons.getButton (1)->getToggleState()
               && s.fftSizeControl.getComboBox().getText() == "8192" && s.freqScaleControl.getComboBox().getText() == "Linear"
               && s.rulerControl->getButton()->getToggleState() && at (s.speedSlider, 10.0)
               && at (s.maxFreqSlider, 40.0) && at (s.minFreqSlider, 20.0)
               && at (s.floorSlider, -70.0) && at (s.ceilingSlider, -10.0)
               && s.colourMapControl.box.getText() == "viridis" && s.colourMapPreview.nameLabel.getText() == "viridis"
               && s.retinaLabel.findColour (juce::Label::textColourId) == juce::Colour (0xffffffff);
    };

    EXPECT_TRUE (pumpMessagesUntil (shown));
    // The mode buttons behave as a group: selecting button 0 turns button 1 off.
    EXPECT_FALSE (s.modeButtons.getButton (1)->getToggleState());
    EXPECT_EQ (s.getShownColourMapIndex(), 2);
}

//==============================================================================
TEST_F (SettingsPanel, FrequencyTextsFollowTheSampleRateWithinOneTick)
{
    auto& s = panel();
    auto& maxSlider = s.maxFreqSlider.getSlider();
    auto& minSlider = s.minFreqSlider.getSlider();
    auto reads = [&] (const char* text) { return textBoxOf (maxSlider).getText() == text; };

    // A 100 ms tick, running while the panel is hidden too.
    s.setVisible (false);
    // The panel's 100 ms timer keeps running while the panel is hidden.
    EXPECT_TRUE (s.isTimerRunning());
    EXPECT_EQ (s.getTimerInterval(), 100);

    // Unprepared: the parameter's own texts.
    s.timerCallback();
    // A last sample rate of 0 means no rate has been taken yet, so the text has no "Hz".
    EXPECT_EQ (s.getLastSampleRate(), 0.0);
    EXPECT_FALSE (textBoxOf (maxSlider).getText().endsWith ("Hz"));

    // One tick after the host prepares: the texts are in hertz for that rate.
    processor->prepareToPlay (44100.0, 512);
    s.timerCallback();
    // The max-frequency default reads as Nyquist: 44100 / 2 = 22050 Hz, and the minimum reads 0
    // Hz.
    EXPECT_TRUE (reads ("22050 Hz")) << textBoxOf (maxSlider).getText();
    EXPECT_EQ (textBoxOf (minSlider).getText(), "0 Hz");

    processor->prepareToPlay (96000.0, 512);
    s.timerCallback();
    EXPECT_TRUE (reads ("48000 Hz")) << textBoxOf (maxSlider).getText();
    EXPECT_EQ (s.getLastSampleRate(), 96000.0);

    // And the timer does it by itself.
    processor->prepareToPlay (48000.0, 512);
    // With a 2000 ms limit, about twenty of the timer's own 100 ms ticks can pass.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return reads ("24000 Hz"); }, 2000)) << textBoxOf (maxSlider).getText();

    // A rate no host means changes nothing.
    for (auto bad : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        // Bad rates are written straight into the processor; each tick must keep 48000 and the
        // 24000 Hz text.
        processor->sampleRate = bad;
        s.timerCallback();
        EXPECT_TRUE (reads ("24000 Hz")) << bad;
        EXPECT_EQ (s.getLastSampleRate(), 48000.0);
    }
}

TEST_F (SettingsPanel, TypedFrequenciesAreHertzAndAKMeansThousands)
{
    processor->prepareToPlay (48000.0, 512);
    // The test waits until the panel's timer has taken 48000 before typing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel().getLastSampleRate() == 48000.0; }));

    struct Case
    {
        const char* id;
        const char* typed;
        double value;
        const char* shown;
    };

    // At 48000 Hz Nyquist is 24000, which is 100 percent: 12000 Hz gives 50, "1.5k" gives 1500 /
    // 24000 × 100 = 6.25, and 96000 clamps to 100, shown as "24000 Hz".
    const Case cases[] = {
        { "maxFreq", "12000 Hz", 50.0, "12000 Hz" },
        { "maxFreq", "1000 Hz", 200.0 / 48000.0 * 1000.0, "1000 Hz" },
        { "minFreq", "1.5k", 6.25, "1500 Hz" },
        { "minFreq", "1.5 kHz", 6.25, "1500 Hz" },
        { "maxFreq", "2K", 200.0 / 48000.0 * 2000.0, "2000 Hz" },
        { "maxFreq", "24000", 100.0, "24000 Hz" },
        { "minFreq", "96000 Hz", 100.0, "24000 Hz" }, // above Nyquist: the top of the range
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.typed);
        auto& control = juce::String (c.id) == "minFreq" ? panel().minFreqSlider : panel().maxFreqSlider;
        // Starting from 30 percent (7200 Hz), which none of the typed values equals, each typed
        // value is a change the recorder sees as a gesture.
        automate (*processor, c.id, 30.0f);
        vk::test::HostRecorder host (*processor);
        typeInto (control.getSlider(), c.typed);
        EXPECT_NEAR (valueOf (*processor, c.id), c.value, 1e-4);
        EXPECT_EQ (host.eventsFor (c.id), "begin " + juce::String (c.id) + ", set " + c.id + ", end " + c.id);
        EXPECT_EQ (textBoxOf (control.getSlider()).getText(), c.shown);
    }
}

// Every field reads typed text one way, in every locale: the number the text starts with (a
// sign, digits, one point, an exponent), which ends at the first character that is not part of
// it, so a comma ends it and never joins the digits around it. The gain fields take a positive
// number as attenuation; the frequency fields read hertz (at 48000 Hz one hertz is 1/240 of the
// percent of Nyquist the parameter holds), a thousand times more when a "k" follows the number.
// Text that does not start with a number leaves the value as it was.
TEST_F (SettingsPanel, EveryFieldReadsTypedTextOneWayInEveryLocale)
{
    processor->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel().getLastSampleRate() == 48000.0; }));

    struct Field
    {
        const char* id;
        // A pointer to member, so one loop can reach each slider control of the current panel.
        vk::pluginCore::PluginSliderControl SettingsComponent::*control;
        float before; // none of the values typed below, nor the default
    };
    const Field fields[] = { { "floor", &SettingsComponent::floorSlider, -30.0f },
                             { "ceiling", &SettingsComponent::ceilingSlider, -10.0f },
                             { "minFreq", &SettingsComponent::minFreqSlider, 10.0f },
                             { "maxFreq", &SettingsComponent::maxFreqSlider, 80.0f },
                             { "speed", &SettingsComponent::speedSlider, 40.0f } };

    // An empty optional stands for "unchanged"; the check then falls back to the field's starting
    // value.
    const std::optional<double> kept; // the value stays as it was
    // 24000 Hz is 100 percent, so 1 Hz is 1/240 percent.
    const auto hertz = [] (double hz) { return std::optional<double> (hz / 240.0); };

    struct Row
    {
        const char* typed;
        std::optional<double> floor, ceiling, minFreq, maxFreq, speed;
    };
    // "1,5k" stops at the comma, so the "k" is never reached: the gains get -1, the frequencies 1
    // Hz and the speed 1. "-60" falls below the range of the frequencies and the speed, which
    // clamp to 0, and "60 dB" reads 60.
    const Row rows[] = {
        { "1,5k", -1.0, -1.0, hertz (1.0), hertz (1.0), 1.0 },
        { "-60", -60.0, -60.0, 0.0, 0.0, 0.0 }, // below the frequencies' and the speed's range
        { "--60", kept, kept, kept, kept, kept },
        { "abc", kept, kept, kept, kept, kept },
        { "", kept, kept, kept, kept, kept },
        { "60 dB", -60.0, -60.0, hertz (60.0), hertz (60.0), 60.0 },
        { "1.5k", -1.5, -1.5, hertz (1500.0), hertz (1500.0), 1.5 },
        { "1.5 kHz", -1.5, -1.5, hertz (1500.0), hertz (1500.0), 1.5 },
        { "nan", kept, kept, kept, kept, kept },
        { "inf", kept, kept, kept, kept, kept },
        { "-inf", kept, kept, kept, kept, kept },
    };

    // Each row is typed into each field after the field is reset to its starting value, so every
    // result depends on that row alone.
    const auto check = [&] (const char* locale) {
        for (const auto& row : rows)
        {
            const std::optional<double> expected[] = { row.floor, row.ceiling, row.minFreq, row.maxFreq, row.speed };

            for (size_t i = 0; i < std::size (fields); ++i)
            {
                const auto& field = fields[i];
                automate (*processor, field.id, field.before);
                typeInto ((panel().*(field.control)).getSlider(), row.typed);

                EXPECT_NEAR (valueOf (*processor, field.id), expected[i].value_or (field.before), 1e-4)
                    << "\"" << row.typed << "\" typed into " << field.id << " in " << locale;
            }
        }
    };

    check ("the C locale");

    // The second pass repeats every row under the comma locale; the assertion stops the test if
    // the locale reports a problem.
    const vk::test::ScopedCommaLocale comma;
    ASSERT_EQ (comma.getProblem(), "");
    check (vk::test::CommaLocale::name);
}

// Until the host prepares the plug-in the frequency fields show and read the parameters' own
// percent, and typed text is read the same way as after: "nan" once made the parameter NaN there
// (and a slider holding NaN keeps its window's message loop busy for ever).
TEST_F (SettingsPanel, BeforeTheHostPreparesTheFrequencyFieldsReadPercentTheSameWay)
{
    // No sample rate has been taken yet, so the fields work in percent.
    ASSERT_EQ (panel().getLastSampleRate(), 0.0);

    struct Row
    {
        const char* typed;
        std::optional<float> percent; // none: the value stays as it was
    };
    // "12,5" reads 12 because the comma ends the number; "12.5" reads 12.5 percent.
    const Row rows[] = { { "nan", {} }, { "inf", {} }, { "abc", {} }, { "12,5", 12.0f }, { "12.5", 12.5f } };

    for (const auto* id : { "minFreq", "maxFreq" })
    {
        auto& control = juce::String (id) == "minFreq" ? panel().minFreqSlider : panel().maxFreqSlider;

        for (const auto& row : rows)
        {
            automate (*processor, id, 30.0f);
            typeInto (control.getSlider(), row.typed);
            EXPECT_NEAR (valueOf (*processor, id), row.percent.value_or (30.0f), 1e-4) << "\"" << row.typed << "\" typed into " << id;
        }
    }
}

//==============================================================================
TEST_F (SettingsPanel, TheRetinaLabelShowsOnlyAtAnEvenIntegerScale)
{
    auto& s = panel();
    EXPECT_FALSE (s.retinaLabel.isVisible()) << "a display scale of 1";
    // The label follows each call directly, with no source needed.
    s.evenIntegerScaleChanged (nullptr, true);
    EXPECT_TRUE (s.retinaLabel.isVisible());
    s.evenIntegerScaleChanged (nullptr, false);
    EXPECT_FALSE (s.retinaLabel.isVisible());
}

TEST_F (SettingsPanel, ThePreviewShowsTheMapInUse)
{
    auto& s = panel();
    // Values beyond the last map, here 60 and 127, show map 0; 45 is the highest one kept, one
    // less than the 46 swatches in the popup.
    const std::vector<std::pair<float, int>> cases { { 5.0f, 5 }, { 45.0f, 45 }, { 60.0f, 0 }, { 127.0f, 0 }, { 44.0f, 44 }, { 0.0f, 0 } };
    for (const auto& [value, index] : cases)
    {
        SCOPED_TRACE (value);
        automate (*processor, "colourMap", value);
        EXPECT_EQ (s.getShownColourMapIndex(), index);
        EXPECT_EQ (s.colourMapPreview.colourMapIndex, index);
        EXPECT_EQ (s.colourMapPreview.nameLabel.getText(), getColourMapNames()[index]);
        // Box ids are the map index plus one, as is the stored preferred map.
        EXPECT_EQ (s.colourMapControl.box.getSelectedId(), index + 1) << "the box agrees with the picture";
        EXPECT_EQ (preferredMap(), juce::String (index + 1));
    }
}

TEST_F (SettingsPanel, ArrowsStepTheBoxInDisplayOrderAndWrap)
{
    auto& s = panel();
    vk::test::OnScreen screen (*editor);

    struct Case
    {
        const char* from;
        bool next;
        const char* to;
    };

    // Neighbours in the box's display order, not index order; gray forward to amber is the step
    // that wraps around the end.
    for (const auto& c : { Case { "voltage", true, "gray" }, Case { "gray", false, "voltage" },
                           Case { "cividis", false, "chroma" }, Case { "chroma", true, "cividis" },
                           Case { "gray", true, "amber" } })
    {
        SCOPED_TRACE (juce::String (c.from) + (c.next ? " +1" : " -1"));
        // The parameter holds the map index that getColourMapIndex gives for the name.
        automate (*processor, "colourMap", (float) getColourMapIndex (c.from));
        screen.click (c.next ? s.colourArrows.nextButton : s.colourArrows.previousButton);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return s.colourMapPreview.nameLabel.getText() == c.to; }))
            << s.colourMapPreview.nameLabel.getText();
        EXPECT_EQ (s.colourMapControl.box.getText(), c.to);
        EXPECT_EQ (valueOf (*processor, "colourMap"), (float) getColourMapIndex (c.to));
        EXPECT_EQ (preferredMap(), juce::String (getColourMapIndex (c.to) + 1));
    }
}

TEST_F (SettingsPanel, AnyClickOnThePreviewOpensTheColourPopupWhoseChoiceIsRemembered)
{
    auto& s = panel();
    vk::test::OnScreen screen (*editor);
    // The grab and the focus keep the popup from being closed by a focus change while it is
    // inspected.
    const vk::test::XServerGrab grab; // nobody takes the focus while a popup is open
    screen.takeFocus();

    // A right click and a left click must both open the popup.
    for (auto button : { vk::test::OnScreen::right(), vk::test::OnScreen::left() })
    {
        screen.click (s.colourMapPreview, button);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return findOpenMenu (*editor) != nullptr; })) << "no popup";

        // Three columns of swatches, one per map.
        auto* menu = findOpenMenu (*editor);
        const auto items = findAll<ColourMapMenuItem> (*menu);
        // One swatch item per colour map: 46.
        ASSERT_EQ (items.size(), 46);
        std::set<int> columns;
        for (auto* item : items)
            columns.insert (item->getScreenX());
        EXPECT_EQ (columns.size(), 3u);

        juce::PopupMenu::dismissAllActiveMenus();
        // The popup must be gone before the next button is tried.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return findOpenMenu (*editor) == nullptr; }));
    }

    // A click on the panel itself opens nothing.
    screen.click (s, vk::test::OnScreen::left(), {}, juce::Point<int> (5, 5));
    vk::test::handlePendingMessages();
    EXPECT_EQ (findOpenMenu (*editor), nullptr);

    // Choosing "magma" with the mouse.
    screen.click (s.colourMapControl.box);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findOpenMenu (*editor) != nullptr; }));
    // The wait lets the menu accept the item click.
    pumpMessagesFor (250); // the menu ignores clicks for a moment after opening
    ColourMapMenuItem* magma = nullptr;
    for (auto* item : findAll<ColourMapMenuItem> (*findOpenMenu (*editor)))
        if (item->preview.colourMapIndex == 5)
            magma = item;
    ASSERT_NE (magma, nullptr);
    // An item scrolled out of view could not be clicked on screen.
    ASSERT_TRUE (magma->isShowing()) << "scrolled out of sight";
    screen.clickMenuItem (*magma);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return valueOf (*processor, "colourMap") == 5.0f; }));
    // Choosing with the mouse stores index 5 plus one.
    EXPECT_EQ (preferredMap(), "6");
    EXPECT_EQ (s.colourMapPreview.nameLabel.getText(), "magma");

    // The host automating another map is remembered too.
    automate (*processor, "colourMap", 2.0f);
    // Host automation updates the stored preference as well: index 2 is stored as "3".
    EXPECT_EQ (preferredMap(), "3");
    automate (*processor, "colourMap", 5.0f);
}

TEST_F (SettingsPanel, TheNextInstanceOpensWithTheMapLastChosen)
{
    // Selecting by box id (index plus one) stands for a user choice of ember.
    panel().colourMapControl.box.setSelectedId (getColourMapIndex ("ember") + 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return preferredMap() == juce::String (getColourMapIndex ("ember") + 1); }));

    // Every handle goes, so the store writes its file; the next instance reads it.
    editor.reset();
    processor.reset();

    auto next = vk::test::makeProcessor (true);
    // The new processor starts with ember's index as its colour map.
    EXPECT_EQ (valueOf (*next, "colourMap"), (float) getColourMapIndex ("ember"));
}
