/*
 * A read-only, word-wrapping text editor sits inside a component that paints its own rounded
 * background, and both take their colours from the ChangeLogColourIds entries. colourChanged
 * copies those colours into the editor. The constructor calls it once, so colours set by the
 * look-and-feel apply before the first paint. Later changes on the component reach the editor the
 * same way.
 */
#include "framework/gui/editor/DisplayTextComponent.h"

#include "framework/gui/editor/ChangeLogColourIds.h"
#include "framework/gui/look/LookAndFeel.h"

namespace vk::pluginCore
{
namespace
{
// Mirrors the places findColour (id, false) reads from: the component's own colours, then its
// look-and-feel, never a parent.
bool isColourSpecifiedHereOrByLook (const juce::Component& c, int colourId)
{
    return c.isColourSpecified (colourId) || c.getLookAndFeel().isColourSpecified (colourId);
}

// Dark ink on a bright base and light ink on a dark one, so the result always shifts toward more
// contrast; a base of brightness 0.8 gets black at alpha 0.1, a slightly darker shade.
juce::Colour contrastingOverlay (juce::Colour base, float alpha)
{
    const auto ink = base.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    return base.overlaidWith (ink.withAlpha (alpha));
}
} // namespace

DisplayTextComponent::DisplayTextComponent()
{
    addAndMakeVisible (textEditor);
    textEditor.setReadOnly (true);
    textEditor.setMultiLine (true, true);
    // The embedded face rather than a system font name: text looks the same on every machine.
    textEditor.setFont (LookAndFeel::getSharedFonts()->regular.withHeight (12.0f));
    textEditor.setCaretVisible (false);
    textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    colourChanged();
    setOpaque (false);
}

void DisplayTextComponent::setText (const juce::String& text)
{
    textEditor.setText (text, false);
}

void DisplayTextComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (ChangeLogColourIds::textBackgroundColourId, false));
    // The half-pixel offset and the size less one put the rounded edge on pixel centres; jmax
    // keeps a zero-sized component from giving a negative size.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 1), 2.0f);
}

void DisplayTextComponent::resized()
{
    // The one-pixel margin keeps the editor's square corners off the painted rounded edge.
    textEditor.setBounds (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
}

void DisplayTextComponent::colourChanged()
{
    // With no background colour set here or by the look, the editor keeps its own colours rather
    // than taking JUCE defaults.
    if (! isColourSpecifiedHereOrByLook (*this, ChangeLogColourIds::textBackgroundColourId))
        return;

    const auto background = findColour (ChangeLogColourIds::textBackgroundColourId, false);
    textEditor.setColour (juce::TextEditor::backgroundColourId, background);
    textEditor.setColour (juce::TextEditor::highlightColourId, contrastingOverlay (background, 0.1f));
    const auto text = findColour (ChangeLogColourIds::textColourId, false);
    textEditor.setColour (juce::TextEditor::textColourId, text);
    // The editor keeps a colour per piece of text: recolour what is already there.
    textEditor.applyColourToAllText (text, true);
}
} // namespace vk::pluginCore
