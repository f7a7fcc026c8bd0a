/*
 * Unit tests for the settings panel's small widgets: a button bar bound to a choice parameter, a
 * pair of cycling arrow buttons, a colour-map preview and its popup-menu item, the colour-map name
 * lookup, the colour combo box and the retina label. Layout tests set a size and compare child
 * bounds with exact rectangles. Drawing tests paint a component into an image with snapshot and
 * compare pixels through near, within a per-channel tolerance. Tests that go through a parameter
 * drive it with automate or clicks and then pump the message loop, because some writes and updates
 * arrive asynchronously. HostRecorder captures the begin, set and end gesture events the host
 * would see.
 */
#include "editor/look/PluginLookAndFeel.h"
#include "editor/panels/ButtonBarComponent.h"
#include "editor/panels/ColourComboBoxControl.h"
#include "editor/panels/ColourMapMenuItem.h"
#include "editor/panels/ColourMapPreviewComponent.h"
#include "editor/panels/CyclingArrowsComponent.h"
#include "editor/panels/RetinaParamLabel.h"
#include "engine/colour/ColourMap.h"
#include "tests/editor/panels/PanelTestSupport.h"
#include "tests/support/TestEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
using namespace vk::nure;
using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;

// Paints the component and its children into a transparent ARGB image of exactly its size, with no
// origin offset, so pixel coordinates are the component's local coordinates; false for
// ignoreAlphaLevel keeps the component's own alpha.
juce::Image snapshot (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

// Uses the largest absolute difference over red, green, blue and alpha: actual red 100 against
// expected 110, other channels equal, gives d = 10, which passes with tolerance 12 and fails with
// 0. On failure both colours are printed with their alpha.
testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto d = std::max ({ std::abs ((int) actual.getRed() - (int) expected.getRed()),
                               std::abs ((int) actual.getGreen() - (int) expected.getGreen()),
                               std::abs ((int) actual.getBlue() - (int) expected.getBlue()),
                               std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) });
    if (d <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

/** A tree of choice parameters on a processor that does nothing, for the button bar. */
struct ChoiceTree
{
    // The layout is built in an immediately invoked lambda because the value tree state takes it
    // in the member initializer. "three" has five choices of which "" and " \t" are blank, leaving
    // three; "blank" holds only blank choices.
    ChoiceTree()
        : tree (processor, nullptr, "T", [] {
              juce::AudioProcessorValueTreeState::ParameterLayout layout;
              layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "three", 1 }, "Three",
                                                                        juce::StringArray { "A", "", "B", " \t", "C" }, 0));
              layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "blank", 1 }, "Blank",
                                                                        juce::StringArray { "", " " }, 0));
              layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 1 }, "Level",
                                                                       0.0f, 1.0f, 0.5f));
              return layout;
          }())
    {
    }

    // Declared before tree so it is constructed first: tree is given a reference to it in the
    // initializer list, which follows member order, not the order written there.
    vk::test::NullProcessor processor;
    juce::AudioProcessorValueTreeState tree;
};

/** The plug-in's look as JUCE's default for the test's life. */
class WithPluginLook : public testing::Test
{
protected:
    // The destructor body runs before the look member is destroyed, so the default is reset to
    // nullptr while the look still exists, and later tests get JUCE's own default look.
    WithPluginLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~WithPluginLook() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    PluginLookAndFeel look;
};
} // namespace

//==============================================================================
TEST (ButtonBar, OneButtonPerNonBlankChoiceOverlappingByOnePixel)
{
    ChoiceTree t;
    ButtonBarComponent bar (t.tree, "three");
    // Five choices, two of them empty or whitespace only, give three buttons in choice order;
    // asking past the end yields nullptr.
    ASSERT_EQ (bar.getNumButtons(), 3);
    EXPECT_EQ (bar.getButton (0)->getButtonText(), "A");
    EXPECT_EQ (bar.getButton (1)->getButtonText(), "B");
    EXPECT_EQ (bar.getButton (2)->getButtonText(), "C");
    EXPECT_EQ (bar.getButton (3), nullptr);

    // At 99 wide the test expects 34-wide buttons at x 0, 33 and 65: the first ends at 34 where
    // the second starts at 33, and the last ends at 99, the bar's right edge.
    bar.setSize (99, 30);
    EXPECT_EQ (bar.getButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 34, 30));
    EXPECT_EQ (bar.getButton (1)->getBounds(), juce::Rectangle<int> (33, 0, 34, 30));
    EXPECT_EQ (bar.getButton (2)->getBounds(), juce::Rectangle<int> (65, 0, 34, 30));

    auto processor = vk::test::makeProcessor();
    // The real processor's "mode" parameter yields two buttons; at 100 wide they are 51 wide at x
    // 0 and 49, the second ending at 100.
    ButtonBarComponent two (processor->apvts, "mode");
    ASSERT_EQ (two.getNumButtons(), 2);
    EXPECT_EQ (two.getButton (0)->getButtonText(), "Classic");
    two.setSize (100, 20);
    EXPECT_EQ (two.getButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 51, 20));
    EXPECT_EQ (two.getButton (1)->getBounds(), juce::Rectangle<int> (49, 0, 51, 20));
}

TEST (ButtonBar, WithoutNonBlankChoicesItHasNoButtonsAndLaysNothingOut)
{
    ChoiceTree t;
    ButtonBarComponent bar (t.tree, "blank");
    EXPECT_EQ (bar.getNumButtons(), 0);
    bar.setSize (100, 30); // must not divide by zero
    // A bar with no buttons adds no child components at all.
    EXPECT_EQ (bar.getNumChildComponents(), 0);
}

TEST (ButtonBar, ButtonsAreTabsOfTheParameter)
{
    ChoiceTree t;
    ButtonBarComponent bar (t.tree, "three");
    // Cast to the choice type so the test can assign an index directly and read getIndex.
    auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (t.tree.getParameter ("three"));

    // The current choice shows at once; the parameter switches the buttons.
    EXPECT_TRUE (bar.getButton (0)->getToggleState());
    *parameter = 2;
    // Assigning index 2 is checked without pumping messages, so the toggle states follow the
    // parameter at once; index 2 selects the third button, C, matching the index among non-blank
    // choices.
    EXPECT_TRUE (bar.getButton (2)->getToggleState());
    EXPECT_FALSE (bar.getButton (0)->getToggleState());

    for (int i = 0; i < 3; ++i)
    {
        // Each tab fires on mouse down, and each carries the "cat" property read back as the int
        // 2.
        EXPECT_TRUE (bar.getButton (i)->getTriggeredOnMouseDown());
        EXPECT_EQ ((int) bar.getButton (i)->getProperties()["cat"], 2);
    }

    // A click on a tab writes its index (the index among the non-blank choices).
    bar.getButton (1)->triggerClick();
    // triggerClick posts its click as a message, so the parameter write is awaited by pumping
    // until the index reads 1.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return parameter->getIndex() == 1; }));
    EXPECT_TRUE (bar.getButton (1)->getToggleState());
}

TEST_F (WithPluginLook, ButtonBarIsOneRoundedBlockInItsColour)
{
    // A default-constructed bar, with no parameter, inside a 909 by 500 editor, only to test
    // drawing.
    vk::test::BareEditor editor (909, 500);
    ButtonBarComponent bar;
    editor.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 120, 40);
    bar.setColour (ButtonBarComponent::backgroundColourId, juce::Colour (0xff405060));

    const auto image = snapshot (bar);
    // The centre and the row just inside the top edge must be exactly the set colour (tolerance
    // 0); row 0 is half covered, about 128 alpha within 8, and the corner pixel is fully
    // transparent.
    EXPECT_TRUE (near (image.getPixelAt (60, 20), juce::Colour (0xff405060), 0));
    EXPECT_TRUE (near (image.getPixelAt (60, 1), juce::Colour (0xff405060), 0)) << "the outline fills the edge row";
    EXPECT_NEAR (image.getPixelAt (60, 0).getAlpha(), 128, 8) << "half a pixel from the edge";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
}

//==============================================================================
TEST (CyclingArrows, HalvesWithTheMiddleColumnEmptyAndCallsItsOwner)
{
    // At 73 wide: previous takes 36 columns, column 36 stays empty, next takes 36 from x 37. At 74
    // wide the extra column goes to the next button, 37 wide.
    CyclingArrowsComponent arrows;
    EXPECT_TRUE (arrows.isOpaque());
    arrows.setSize (73, 20);
    EXPECT_EQ (arrows.previousButton.getBounds(), juce::Rectangle<int> (0, 0, 36, 20));
    EXPECT_EQ (arrows.nextButton.getBounds(), juce::Rectangle<int> (37, 0, 36, 20));

    arrows.setSize (74, 20);
    EXPECT_EQ (arrows.nextButton.getBounds(), juce::Rectangle<int> (37, 0, 37, 20));

    // Unset callbacks are skipped.
    arrows.previousButton.triggerClick();
    arrows.nextButton.triggerClick();
    vk::test::handlePendingMessages();

    juce::StringArray calls;
    arrows.onPrevious = [&] { calls.add ("previous"); };
    arrows.onNext = [&] { calls.add ("next"); };
    arrows.nextButton.triggerClick();
    vk::test::handlePendingMessages();
    arrows.previousButton.triggerClick();
    vk::test::handlePendingMessages();
    // Each click is delivered before the next is made, so the calls appear in click order.
    EXPECT_EQ (calls.joinIntoString (","), "next,previous");
    EXPECT_TRUE (arrows.nextButton.getTriggeredOnMouseDown());
    EXPECT_TRUE (arrows.previousButton.getTriggeredOnMouseDown());
}

TEST (CyclingArrows, TheLeftArrowPointsLeft)
{
    // A chevron's tip is its outermost point on the middle row.
    CyclingArrowsComponent arrows;
    arrows.setSize (100, 50);
    // Returns 1 when the shape points right, -1 when left: the row holding the overall rightmost
    // opaque pixel is compared with the row holding the overall leftmost, and whichever lies
    // nearer the middle row is the tip. A right chevron 50 rows tall has its rightmost pixel on
    // row 25 (distance 0) and its leftmost near row 0 (distance 25), giving 1; equal distances
    // give -1.
    auto tipSide = [] (juce::DrawableButton& b) {
        const auto image = snapshot (b);
        const auto middle = image.getHeight() / 2;
        auto extent = [&] (int row) {
            // A row's extent is its leftmost and rightmost pixel with alpha above 128; hi stays -1
            // for a row with none.
            int lo = image.getWidth(), hi = -1;
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, row).getAlpha() > 128)
                    lo = juce::jmin (lo, x), hi = juce::jmax (hi, x);
            return std::make_pair (lo, hi);
        };
        // Start values beyond any image width so the first opaque pixel replaces them; strict
        // comparisons keep the first row on ties.
        int rowWithLeftmost = -1, rowWithRightmost = -1, leftmost = 1 << 20, rightmost = -1;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto [lo, hi] = extent (y);
            if (hi < 0)
                continue;
            if (lo < leftmost)
                leftmost = lo, rowWithLeftmost = y;
            if (hi > rightmost)
                rightmost = hi, rowWithRightmost = y;
        }
        return std::abs (rowWithRightmost - middle) < std::abs (rowWithLeftmost - middle) ? 1 : -1;
    };

    EXPECT_EQ (tipSide (arrows.nextButton), 1);
    EXPECT_EQ (tipSide (arrows.previousButton), -1);
}

//==============================================================================
TEST (ColourMapPreview, LayoutWithAndWithoutName)
{
    // Index 5 is named "magma"; the swatch area stays empty until the preview is given a size.
    ColourMapPreviewComponent named (5, true);
    EXPECT_EQ (named.nameLabel.getText(), "magma");
    EXPECT_TRUE (named.nameLabel.isVisible());
    EXPECT_EQ (named.nameLabel.getParentComponent(), &named);
    EXPECT_TRUE (named.swatchArea.isEmpty());
    named.setSize (300, 60);
    // At 300 by 60 the name takes the right 135 columns from x 165, and the swatch is inset 10.5
    // on the top and left, 144 wide and 39 tall (60 - 21).
    EXPECT_EQ (named.nameLabel.getBounds(), juce::Rectangle<int> (165, 0, 135, 60));
    EXPECT_EQ (named.swatchArea, juce::Rectangle<float> (10.5f, 10.5f, 144.0f, 39.0f));

    // The gradient runs along the unit x axis; its transform maps it onto the swatch.
    const auto t = named.gradientFill.transform;
    // The gradient is defined over the unit square: (0,0) lands on the swatch's top-left and (1,1)
    // on its bottom-right, 10.5 + 144 = 154.5 and 10.5 + 39 = 49.5.
    EXPECT_EQ (juce::Point<float> (0.0f, 0.0f).transformedBy (t), juce::Point<float> (10.5f, 10.5f));
    EXPECT_EQ (juce::Point<float> (1.0f, 1.0f).transformedBy (t), juce::Point<float> (154.5f, 49.5f));

    ColourMapPreviewComponent plain (0, false);
    // Without a name the label is never added as a child; at 334 by 44 the swatch is inset 2.5 on
    // each side, 334 - 5 = 329 wide and 44 - 5 = 39 tall.
    EXPECT_EQ (plain.nameLabel.getParentComponent(), nullptr);
    plain.setSize (334, 44);
    EXPECT_EQ (plain.swatchArea, juce::Rectangle<float> (2.5f, 2.5f, 329.0f, 39.0f));
    EXPECT_NE (plain.getCachedComponentImage(), nullptr) << "buffered to an image";

    // When the insets exceed the size the swatch collapses to zero width and height instead of
    // going negative.
    ColourMapPreviewComponent tiny (0, true);
    tiny.setSize (3, 2);
    EXPECT_EQ (tiny.swatchArea.getWidth(), 0.0f);
    EXPECT_EQ (tiny.swatchArea.getHeight(), 0.0f);
}

TEST_F (WithPluginLook, PreviewDrawsTheMapFromLevelZeroAtTheLeftOnItsBackground)
{
    struct Case
    {
        int index;
        int tableIndex; // whose colours the swatch shows
        const char* name;
    };

    // Outside the list the name is empty and the swatch shows the engine's fallback gradient.
    for (const auto& c : { Case { 5, 5, "magma" }, Case { 44, 44, "tropical" }, Case { 60, ColourMap::fallbackMapIndex, "" } })
    {
        SCOPED_TRACE (c.index);
        ColourMapPreviewComponent preview (c.index, false);
        preview.setSize (334, 44);
        EXPECT_EQ (preview.nameLabel.getText(), c.name);

        const auto table = ColourMap::getColourTable (c.tableIndex);
        const auto image = snapshot (preview);
        // Pixels at x 4 and x 329 on the middle row lie just inside the swatch's ends; tolerance
        // 12 allows for the gradient's steps and edge blending. Row 1 lies above the swatch, which
        // starts at 2.5.
        EXPECT_TRUE (near (image.getPixelAt (4, 22), table.getFirst(), 12));
        EXPECT_TRUE (near (image.getPixelAt (329, 22), table.getLast(), 12));
        EXPECT_TRUE (near (image.getPixelAt (167, 1), juce::Colour (0xff232323), 0)) << "the preview's background";
    }

    // Named (inside a popup menu) it blends with the menu.
    ColourMapPreviewComponent named (0, true);
    named.setSize (300, 60);
    // At (80, 2), above the swatch's top edge of 10.5, a named preview shows the look's popup-menu
    // background within 1.
    EXPECT_TRUE (near (snapshot (named).getPixelAt (80, 2), look.findColour (juce::PopupMenu::backgroundColourId), 1));

    // An owner switching the map.
    ColourMapPreviewComponent preview (5, false);
    preview.setSize (334, 44);
    // An owner writes the index field and then calls updateGradient; the right end is then checked
    // against map 2's last colour.
    preview.colourMapIndex = 2;
    preview.updateGradient();
    EXPECT_TRUE (near (snapshot (preview).getPixelAt (329, 22), ColourMap::getColourTable (2).getLast(), 12));
}

//==============================================================================
TEST (ColourMapMenuItem, SizeFollowsTheEditor)
{
    // Outside an editor the ideal size is 350 by 50; added to a 909 by 500 editor it becomes 175
    // by 25, and the preview fills whatever bounds the item gets.
    ColourMapMenuItem item (5);
    EXPECT_TRUE (item.isTriggeredAutomatically());
    EXPECT_EQ (item.preview.nameLabel.getText(), "magma");
    EXPECT_TRUE (item.preview.showName);

    int w = 0, h = 0;
    item.getIdealSize (w, h);
    EXPECT_EQ (w, 350);
    EXPECT_EQ (h, 50);

    vk::test::BareEditor editor (909, 500);
    editor.addAndMakeVisible (item);
    item.getIdealSize (w, h);
    EXPECT_EQ (w, 175);
    EXPECT_EQ (h, 25);

    item.setBounds (0, 0, 175, 25);
    EXPECT_EQ (item.preview.getBounds(), item.getLocalBounds());
    // The item is declared before the editor and so outlives it; it is detached while both still
    // exist.
    editor.removeChildComponent (&item);
}

TEST_F (WithPluginLook, MenuItemIsVeiledWhileHighlighted)
{
    ColourMapMenuItem item (0);
    item.setSize (350, 50);
    const auto plain = snapshot (item);
    item.setHighlighted (true);
    const auto veiled = snapshot (item);

    // Near the right end, on the middle row, the highlighted pixel must be brighter and equal,
    // within 2, to the plain pixel overlaid with the translucent white 0x0dffffff.
    const auto a = plain.getPixelAt (330, 25), b = veiled.getPixelAt (330, 25);
    EXPECT_GT (b.getBrightness(), a.getBrightness());
    EXPECT_TRUE (near (b, a.overlaidWith (juce::Colour (0x0dffffff)), 2));
}

//==============================================================================
TEST (ColourMapIndex, ExactNamesOnly)
{
    struct Case
    {
        const char* name;
        int index;
    };

    // Only exact, case-sensitive names match: "Magma", " magma" and "" fall back to 0, the same
    // index as "gray".
    for (const auto& c : { Case { "magma", 5 }, Case { "Magma", 0 }, Case { "", 0 }, Case { "gray", 0 },
                           Case { "voltage", 45 }, Case { "viridis", 2 }, Case { " magma", 0 } })
        EXPECT_EQ (getColourMapIndex (c.name), c.index) << c.name;
}

TEST (ColourComboBox, GrayFirstThenAlphabeticalWithMapIndexPlusOneAsIDs)
{
    auto processor = vk::test::makeProcessor();
    ColourComboBoxControl control (*processor, "colourMap");
    auto& box = control.box;

    const juce::StringArray expected { "gray", "amber", "amethyst", "apple", "arctic", "bubblegum", "chroma", "cividis",
                                       "cosmic", "cubehelix", "dusk", "eclipse", "ember", "emerald", "fall", "flamingo",
                                       "freeze", "gem", "ghostlight", "gothic", "horizon", "inferno", "jungle", "lavender",
                                       "lilac", "magma", "mako", "neon", "nuclear", "ocean", "pepper", "plasma",
                                       "rainforest", "rocket", "sapphire", "savanna", "sepia", "sunburst", "swamp", "torch",
                                       "toxic", "tree", "tropical", "turbo", "viridis", "voltage" };

    ASSERT_EQ (box.getNumItems(), 46);
    for (int i = 0; i < 46; ++i)
    {
        EXPECT_EQ (box.getItemText (i), expected[i]);
        // Item IDs are the map index plus 1 because a JUCE combo box item ID of 0 means no
        // selection.
        EXPECT_EQ (box.getItemId (i), getColourMapIndex (expected[i]) + 1) << expected[i];
    }

    // Worked IDs: gray is 1 (index 0), amber at position 1 is 11 (index 10), voltage last is 46
    // (index 45); for cividis the position and ID happen to coincide at 7.
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemId (1), 11);
    EXPECT_EQ (box.getItemId (45), 46);
    EXPECT_EQ (box.getItemId (7), 7) << "cividis";

    // Every item is a swatch of its own map.
    int items = 0;
    // Walks the root popup menu; every item must be a ColourMapMenuItem whose preview index plus 1
    // equals the item's ID.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        auto* custom = dynamic_cast<ColourMapMenuItem*> (it.getItem().customComponent.get());
        ASSERT_NE (custom, nullptr);
        EXPECT_EQ (custom->preview.colourMapIndex + 1, it.getItem().itemID);
        ++items;
    }
    EXPECT_EQ (items, 46);

    EXPECT_EQ (box.getComponentID(), "colourMap");
    EXPECT_EQ (box.getParentComponent(), &control);
    // Neither the control nor its box takes keyboard focus, not even when clicked; the box fills
    // the control.
    EXPECT_FALSE (control.getWantsKeyboardFocus());
    EXPECT_FALSE (box.getWantsKeyboardFocus());
    EXPECT_FALSE (box.getMouseClickGrabsKeyboardFocus());

    control.setSize (200, 30);
    EXPECT_EQ (box.getBounds(), control.getLocalBounds());
}

TEST (ColourComboBox, ChoosingWritesOneGestureAndTheParameterSelects)
{
    auto processor = vk::test::makeProcessor();
    vk::test::automate (*processor, "colourMap", 5.0f);
    ColourComboBoxControl control (*processor, "colourMap");
    auto& box = control.box;
    // Parameter value 5 selects ID 6 as soon as the control is built.
    EXPECT_EQ (box.getSelectedId(), 6) << "the current map at once";

    int changes = 0;
    control.onChange = [&] { ++changes; };

    vk::test::HostRecorder host (*processor);
    // ID 3 writes index 2 asynchronously; the host must see exactly one begin, set, end gesture
    // and onChange fires once.
    box.setSelectedId (3); // as a choice in the popup does: asynchronous
    ASSERT_TRUE (pumpMessagesUntil ([&] { return vk::test::valueOf (*processor, "colourMap") == 2.0f; }));
    EXPECT_EQ (host.eventsFor ("colourMap"), "begin colourMap, set colourMap, end colourMap");
    EXPECT_EQ (changes, 1);

    // A host change of the parameter also moves the selection (44 to ID 45) and fires onChange,
    // making 2.
    vk::test::automate (*processor, "colourMap", 44.0f);
    EXPECT_EQ (box.getSelectedId(), 45);
    EXPECT_EQ (changes, 2);
}

TEST (ColourComboBox, ABlankChoiceShowsTheMapInUseWithoutWritingTheParameter)
{
    auto processor = vk::test::makeProcessor();
    vk::test::automate (*processor, "colourMap", 60.0f);

    ColourComboBoxControl control (*processor, "colourMap");
    auto& box = control.box;
    // A value beyond the list shows ID 1 rather than the last item.
    EXPECT_EQ (box.getSelectedId(), 1) << "gray, as drawn; not voltage";

    juce::Array<int> heard;
    control.onChange = [&] { heard.add (box.getSelectedId()); };
    vk::test::HostRecorder host (*processor);

    // From "voltage", whose item the attachment keeps for a blank choice.
    vk::test::automate (*processor, "colourMap", 45.0f);
    EXPECT_EQ (box.getSelectedId(), 46);
    vk::test::automate (*processor, "colourMap", 100.0f);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (heard.getLast(), 1) << "the owner hears the map in use";

    // From another map; and from the host's thread.
    for (auto from : { 10.0f, 45.0f, 3.0f })
    {
        vk::test::automate (*processor, "colourMap", from);
        EXPECT_EQ (box.getSelectedId(), (int) from + 1);
        // The write comes from another thread, as a host's would; after joining, the message loop
        // is pumped until the box shows 1, and any still-pending message is flushed to check it
        // stays at 1.
        std::thread host_ ([&] { vk::test::automate (*processor, "colourMap", 127.0f); });
        host_.join();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getSelectedId() == 1; })) << from;
        vk::test::handlePendingMessages();
        EXPECT_EQ (box.getSelectedId(), 1);
        EXPECT_EQ (heard.getLast(), 1);
    }

    // The blank value 127 must survive: showing ID 1 never writes the parameter, and no gesture
    // begins.
    EXPECT_EQ (vk::test::valueOf (*processor, "colourMap"), 127.0f) << "never written by the box";
    EXPECT_EQ (host.allEvents().indexOf ("begin"), -1) << host.allEvents();

    // Choosing "voltage" now writes it.
    box.setSelectedId (46);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return vk::test::valueOf (*processor, "colourMap") == 45.0f; }));
    EXPECT_EQ (box.getSelectedId(), 46);
    EXPECT_EQ (heard.getLast(), 46);
}

TEST (ColourComboBox, AParameterThatIsNotAChoiceLeavesTheBoxEmpty)
{
    auto processor = vk::test::makeProcessor();
    for (const auto* id : { "floor", "missing" })
    {
        // "floor" is not a choice parameter and "missing" does not exist: the box gets no items
        // and is never added as a child, and a resize must still cope.
        ColourComboBoxControl control (*processor, id);
        EXPECT_EQ (control.box.getNumItems(), 0);
        EXPECT_EQ (control.box.getParentComponent(), nullptr);
        control.setSize (100, 20);
    }
}

TEST (ColourComboBox, ARightClickOpensThePopupLikeALeftClick)
{
    auto processor = vk::test::makeProcessor();
    vk::test::automate (*processor, "colourMap", 5.0f);

    juce::Component window;
    window.setSize (300, 80);
    ColourComboBoxControl control (*processor, "colourMap");
    window.addAndMakeVisible (control);
    control.setBounds (10, 10, 200, 40);
    // In a plain component, not an editor, the popup opens as a desktop window of its own, so the
    // desktop's component count rises while it is open.
    vk::test::OnScreen screen (window);

    struct Click
    {
        const char* name;
        juce::ModifierKeys mods;
    };

    const Click clicks[] = {
        { "left", vk::test::OnScreen::left() },
        { "right", vk::test::OnScreen::right() },
        { "shift right", vk::test::OnScreen::right().withFlags (juce::ModifierKeys::shiftModifier) },
    };

    // Outside an editor the popup is a desktop window of its own.
    auto& desktop = juce::Desktop::getInstance();
    const auto windows = desktop.getNumComponents();

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        screen.click (control.box, c.mods);
        // Each click waits up to 2000 ms for both the extra window and an active popup, then for
        // both to go after dismissing.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return desktop.getNumComponents() > windows && control.box.isPopupActive(); }, 2000));

        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return desktop.getNumComponents() == windows && ! control.box.isPopupActive(); }, 2000));
        // Only opening and dismissing happen, so the value must still be 5.
        EXPECT_EQ (vk::test::valueOf (*processor, "colourMap"), 5.0f) << "opening the popup chooses nothing";
    }
}

//==============================================================================
TEST (RetinaLabel, ShowsTheStateAndAnyButtonTogglesItAsOneGesture)
{
    auto processor = vk::test::makeProcessor();
    juce::Component window;
    window.setSize (200, 100);
    RetinaParamLabel label (*processor);
    window.addAndMakeVisible (label);
    label.setBounds (10, 10, 40, 40);

    // The label shows "2x" centred, grey 0xff808080 while off and white after hiDPI is set to 1.
    EXPECT_EQ (label.getText(), "2x");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff808080));

    vk::test::automate (*processor, "hiDPI", 1.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffffffff));

    vk::test::OnScreen screen (window);
    vk::test::HostRecorder host (*processor);

    struct Click
    {
        const char* name;
        juce::ModifierKeys mods;
        float expected;
    };

    // Starting from on, each click flips the state whatever the button or modifiers: left gives 0,
    // right 1, ctrl+alt left 0, shift right 1.
    const Click clicks[] = {
        { "left", vk::test::OnScreen::left(), 0.0f },
        { "right", vk::test::OnScreen::right(), 1.0f },
        { "ctrl+alt left", vk::test::OnScreen::left().withFlags (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier), 0.0f },
        { "shift right", vk::test::OnScreen::right().withFlags (juce::ModifierKeys::shiftModifier), 1.0f },
    };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        // Cleared before each click so eventsFor sees only that click's single gesture; the label
        // must never open its text editor.
        host.clear();
        screen.click (label, c.mods);
        vk::test::handlePendingMessages();
        EXPECT_EQ (vk::test::valueOf (*processor, "hiDPI"), c.expected);
        EXPECT_EQ (host.eventsFor ("hiDPI"), "begin hiDPI, set hiDPI, end hiDPI");
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (c.expected > 0.5f ? 0xffffffff : 0xff808080));
        EXPECT_FALSE (label.isBeingEdited());
    }
}
