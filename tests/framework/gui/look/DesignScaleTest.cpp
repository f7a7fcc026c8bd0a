/*
 * Tests the design-unit scaling helpers: font heights picked by a "cat" class and an optional
 * "fontScale", menu item heights, design rectangles mapped onto a panel's or editor's grid, and
 * the images a drawable button gets. Each test builds a small component tree, because the helpers
 * look upward from the component's parent for the editor. A component with no editor above it gets
 * the plain design size. Most tests are case tables whose failure messages print the inputs.
 */
#include "framework/gui/look/DesignScale.h"
#include "tests/support/TestEditor.h"

#include <gtest/gtest.h>

using namespace vk::pluginCore;

namespace
{
struct FontCase
{
    juce::var cat;       // void: property absent
    juce::var fontScale; // void: property absent
    int editorWidth;     // 0: not inside an editor
    float expected;
};

// A void value removes the key rather than storing a void var, so the helper's default for a
// missing property is what gets tested.
void setOrRemove (juce::Component& c, const juce::Identifier& key, const juce::var& value)
{
    if (value.isVoid())
        c.getProperties().remove (key);
    else
        c.getProperties().set (key, value);
}
} // namespace

TEST (DesignScale, FontHeightFollowsClassScaleAndEditorWidth)
{
    // Worked case { 2, 6.0, 909 }: class 2 is 33 at 1818 wide, 909 / 1818 halves it to 16.5, and
    // fontScale 6 gives 99. Classes 5 and -1 both give 36, so values outside 0 to 4 share one
    // height.
    const FontCase cases[] = {
        { {}, {}, 1818, 33.0f }, // absent class is 2; 1818 wide is one to one
        { 0, {}, 1818, 55.0f },
        { 1, {}, 1818, 40.0f },
        { 2, {}, 1818, 33.0f },
        { 3, {}, 1818, 33.0f },
        { 4, {}, 1818, 25.0f },
        { 5, {}, 1818, 36.0f },
        { -1, {}, 1818, 36.0f },
        { 2, 6.0, 909, 99.0f }, // 33 x 0.5 x 6
        { 4, {}, 909, 12.5f },
        { 1, 0.5, 0, 20.0f }, // outside an editor: design size
        { {}, {}, 0, 33.0f },
    };

    for (const auto& c : cases)
    {
        // The editor is always built with a width of at least 1, but it only matters when holder
        // is added to it.
        vk::test::BareEditor editor (juce::jmax (1, c.editorWidth), 500);
        juce::Component holder, label;
        holder.addAndMakeVisible (label);
        // The label sits one level below holder, so finding the editor takes more than one step up
        // the parent chain.
        if (c.editorWidth > 0)
            editor.addAndMakeVisible (holder);

        setOrRemove (label, "cat", c.cat);
        setOrRemove (label, "fontScale", c.fontScale);
        EXPECT_NEAR (getScaledFontHeight (label), c.expected, 1.0e-4f)
            << "cat " << c.cat.toString() << " fontScale " << c.fontScale.toString() << " width " << c.editorWidth;
    }
}

TEST (DesignScale, EditorItselfIsNotItsOwnReference)
{
    // The walk starts at the parent: an editor asked about itself is outside any editor.
    vk::test::BareEditor editor (909, 500);
    EXPECT_FLOAT_EQ (scaleForEditorWidth (editor, 100.0f), 100.0f);

    juce::Component child;
    editor.addAndMakeVisible (child);
    EXPECT_FLOAT_EQ (scaleForEditorWidth (child, 100.0f), 50.0f);
    // Both flags give 50 here because 909 / 1818 and 500 / 1000 are each one half.
    EXPECT_FLOAT_EQ (scaleForEditorSize (child, 100.0f, true), 50.0f);
    EXPECT_FLOAT_EQ (scaleForEditorSize (child, 100.0f, false), 50.0f); // 100 x 0.001 x 500
    EXPECT_FLOAT_EQ (scaleForEditorSize (editor, 100.0f, false), 100.0f);
}

TEST (DesignScale, MenuItemHeightFollowsTheDiagonal)
{
    juce::Component loose;
    // A component outside any editor gets the design height of 46.
    EXPECT_FLOAT_EQ (getScaledMenuItemHeight (loose), 46.0f);

    struct Case
    {
        int w, h;
        float expected;
    };
    // The third case tells the diagonal apart from the sides: sqrt(1050² + 578²) / sqrt(1818² +
    // 1000²) is about 0.57766, giving 26.572. Width alone would give 26.568, which is outside the
    // tolerance.
    for (const auto& c : { Case { 1818, 1000, 46.0f }, Case { 909, 500, 23.0f }, Case { 1050, 578, 26.5724f } })
    {
        vk::test::BareEditor editor (c.w, c.h);
        juce::Component child;
        editor.addAndMakeVisible (child);
        EXPECT_NEAR (getScaledMenuItemHeight (child), c.expected, 1.0e-3f) << c.w << " x " << c.h;
    }
}

TEST (DesignScale, PanelGridFloorsThePositionAndRoundsTheSizeToEven)
{
    struct Case
    {
        int panelW, panelH;
        juce::Rectangle<int> design, expected;
    };
    // The second case maps design to pixels one to one on a 402 x 1000 panel, so a 201 x 500 panel
    // halves every value.
    const Case cases[] = {
        { 201, 500, { 21, 27, 307, 60 }, { 10, 13, 154, 30 } }, // 10.5, 13.5 floored; 153.5 to even
        // Single-precision factors: 21 x (1/402) x 402 is 20.999998, which floors to 20.
        { 402, 1000, { 21, 27, 307, 60 }, { 20, 27, 307, 60 } },
        { 201, 500, { 1, 1, 1, 1 }, { 0, 0, 0, 0 } }, // 0.5 x 0.5 rounds to even 0
        { 201, 500, { 3, 3, 3, 3 }, { 1, 1, 2, 2 } }, // 1.5 rounds to even 2
    };

    for (const auto& c : cases)
    {
        juce::Component panel, child;
        panel.setSize (c.panelW, c.panelH);
        panel.addAndMakeVisible (child);
        setBoundsInDesignUnits (child, panel, c.design);
        EXPECT_EQ (child.getBounds(), c.expected) << c.design.toString() << " on " << c.panelW << "x" << c.panelH;
    }
}

TEST (DesignScale, GridIsConvertedIntoTheChildsParentAndEmptyWithoutParent)
{
    juce::Component panel, group, child, orphan;
    panel.setSize (402, 1000);
    panel.addAndMakeVisible (group);
    group.setBounds (100, 200, 300, 300);
    group.addAndMakeVisible (child);

    // The panel grid is one to one here, and the result is moved into group's coordinates: 110 -
    // 100 = 10 and 250 - 200 = 50.
    setBoundsInDesignUnits (child, panel, { 110, 250, 40, 50 });
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (10, 50, 40, 50));

    orphan.setBounds (5, 5, 5, 5);
    // The orphan has no parent, so its earlier 5, 5, 5, 5 bounds are replaced by an empty
    // rectangle.
    setBoundsInDesignUnits (orphan, panel, { 10, 10, 10, 10 });
    EXPECT_EQ (orphan.getBounds(), juce::Rectangle<int>());

    // The editor grid is 1818 wide.
    juce::Component editorLike, item;
    editorLike.setSize (909, 500);
    editorLike.addAndMakeVisible (item);
    // 909 x 500 is half the 1818-wide grid, so 100 becomes 50 and 60 becomes 30. A plain component
    // works here because the function chosen picks the grid.
    setBoundsInEditorDesignUnits (item, editorLike, { 100, 100, 200, 60 });
    EXPECT_EQ (item.getBounds(), juce::Rectangle<int> (50, 50, 100, 30));
}

TEST (DesignScale, ButtonPathImagesPreviewTheOnLookUnlessTheButtonFlipsAtThePress)
{
    juce::Path off, on;
    off.addRectangle (0, 0, 10, 10);
    on.addEllipse (0, 0, 10, 10);
    const auto offColour = juce::Colours::red, onColour = juce::Colours::green;
    const auto offOver = juce::Colours::orange, onOver = juce::Colours::lime;

    // Anything that is not a DrawablePath, or a null image, yields a default Colour, so the
    // comparison fails instead of crashing.
    auto fillOf = [] (const juce::Drawable* d) {
        auto* p = dynamic_cast<const juce::DrawablePath*> (d);
        return p == nullptr ? juce::Colour() : p->getFill().colour;
    };

    struct Case
    {
        bool triggeredOnDown, toggles;
        juce::Colour expectedDown;
    };
    // The down image shows the off colour only when the button both fires on press and toggles.
    for (const auto& c : { Case { false, false, onColour }, Case { false, true, onColour },
                           Case { true, false, onColour }, Case { true, true, offColour } })
    {
        juce::DrawableButton button ("b", juce::DrawableButton::ImageFitted);
        button.setTriggeredOnMouseDown (c.triggeredOnDown);
        button.setClickingTogglesState (c.toggles);
        setButtonPathImages (button, off, offColour, on, onColour, offOver, onOver);

        EXPECT_EQ (fillOf (button.getNormalImage()), offColour);
        EXPECT_EQ (fillOf (button.getOverImage()), offOver);
        EXPECT_EQ (fillOf (button.getDownImage()), c.expectedDown) << c.triggeredOnDown << c.toggles;

        // Once the toggle state is on, the normal and over images switch to the on colours.
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (fillOf (button.getNormalImage()), onColour);
        EXPECT_EQ (fillOf (button.getOverImage()), onOver);
    }
}
