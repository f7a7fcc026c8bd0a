#include "framework/gui/controls/ValueTextEditor.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/TestWindow.h"

#include <gtest/gtest.h>

using namespace vk::pluginCore;
using vk::test::DesktopMouse;
using vk::test::TestWindow;

namespace
{
/** A value's label, edited on a single click, whose field is a ValueTextEditor. */
class FieldLabel : public juce::Label
{
public:
    FieldLabel() : juce::Label ({}, "-100 dB")
    {
        setEditable (true, false, false);
        setJustificationType (juce::Justification::centred);
    }

protected:
    juce::TextEditor* createEditorComponent() override
    {
        auto* field = new ValueTextEditor (*this);
        field->setJustification (getJustificationType());
        return field;
    }
};
} // namespace

// A user double-clicks a value to replace it: the first click opens the field with the whole
// value selected, and the second, wherever it lands (on the sign, the digits, the unit or past
// the text), keeps all of it selected, so that a typed "-60" replaces "-100 dB" whole.
TEST (ValueTextEditor, ADoubleClickAnywhereSelectsTheWholeValue)
{
    TestWindow window;
    DesktopMouse mouse { window };
    FieldLabel label;
    label.setBounds (20, 20, 200, 30);
    window.addAndMakeVisible (label);

    // Where the characters lie in the open field (in the label's coordinates: the field covers it).
    label.showEditor();
    auto* opened = label.getCurrentTextEditor();
    ASSERT_NE (opened, nullptr);
    const auto centreOf = [&] (int first, int end) {
        return opened->getTextBounds ({ first, end }).getBounds().getCentre() + opened->getPosition();
    };
    const auto y = label.getHeight() / 2;

    struct Spot
    {
        const char* name;
        int x;
    };
    const Spot spots[] = { { "the minus sign", centreOf (0, 1).x },
                           { "the digits", centreOf (1, 4).x },
                           { "the unit", centreOf (5, 7).x },
                           { "past the text", label.getWidth() - 3 } };
    label.hideEditor (true);

    for (const auto& spot : spots)
    {
        mouse.doubleClick (label, { spot.x, y }, juce::ModifierKeys::leftButtonModifier);

        auto* field = label.getCurrentTextEditor();
        ASSERT_NE (field, nullptr) << spot.name << ": no field opened";
        EXPECT_NE (dynamic_cast<ValueTextEditor*> (field), nullptr) << spot.name;
        EXPECT_EQ (field->getHighlightedText(), juce::String ("-100 dB")) << "double-clicked on " << spot.name;

        label.hideEditor (true);
    }
}

// The field looks as juce::Label's own field would: the label's font and its colours while
// editing.
TEST (ValueTextEditor, TakesTheLabelsFontAndEditingColours)
{
    FieldLabel label;
    label.setFont (juce::Font (23.0f, juce::Font::bold));
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::red);
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::blue);
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::green);
    label.setColour (juce::TextEditor::highlightColourId, juce::Colours::yellow);

    const ValueTextEditor field (label);

    EXPECT_EQ (field.getFont(), label.getFont());
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), juce::Colours::red);
    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), juce::Colours::blue);
    EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::green);
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), juce::Colours::yellow);
}
