#include "framework/gui/controls/ValueTextEditor.h"

namespace vk::pluginCore
{
namespace
{
void copyColourIfSpecified (juce::Label& label, juce::TextEditor& editor, int colourId, int targetColourId)
{
    if (label.isColourSpecified (colourId) || label.getLookAndFeel().isColourSpecified (colourId))
        editor.setColour (targetColourId, label.findColour (colourId));
}
} // namespace

ValueTextEditor::ValueTextEditor (juce::Label& owner)
    : juce::TextEditor (owner.getName())
{
    // What juce::Label::createEditorComponent gives its own field.
    applyFontToAllText (owner.getLookAndFeel().getLabelFont (owner));
    owner.copyAllExplicitColoursTo (*this);

    copyColourIfSpecified (owner, *this, juce::Label::textWhenEditingColourId, juce::TextEditor::textColourId);
    copyColourIfSpecified (owner, *this, juce::Label::backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyColourIfSpecified (owner, *this, juce::Label::outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
}

ValueTextEditor::~ValueTextEditor() = default;

void ValueTextEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    // A field holds one value: a double (or triple) click selects all of it, so that what the
    // user types next replaces it whole.
    selectAll();
}
} // namespace vk::pluginCore
