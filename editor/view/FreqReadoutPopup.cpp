/*
 * Sizes and draws the floating readout. setText widens the popup to fit its text in the font that
 * resized chose last, so the popup needs its height before text is set. paint draws a rounded box
 * with the text inset by a quarter of the height.
 */
#include "editor/view/FreqReadoutPopup.h"

#include "editor/look/PluginLookAndFeel.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/StyleIDs.h"

#include <cmath>

namespace vk::nure
{
FreqReadoutPopup::FreqReadoutPopup()
{
    setInterceptsMouseClicks (false, false);
    getProperties().set (pluginCore::StyleIDs::fontCategory, pluginCore::FontCategory::smallText);
}

void FreqReadoutPopup::setText (const juce::String& newText, juce::Justification newJustification)
{
    text = newText;
    justification = newJustification;

    const auto h = getHeight();
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (text));
    // With a height of 20, a text 50 px wide gives a width of 50 + 10 = 60, while a 5 px text
    // still gets 20 + 10 = 30.
    setSize (juce::jmax (h, textWidth) + h / 2, h);
    repaint();
}

void FreqReadoutPopup::resized()
{
    if (auto* look = dynamic_cast<PluginLookAndFeel*> (&getLookAndFeel()))
        font = look->monoFont;

    // The font is at least 15 px high, but never taller than the popup.
    font = font.withHeight (juce::jmin (juce::jmax (pluginCore::getScaledFontHeight (*this), 15.0f), (float) getHeight()));
}

void FreqReadoutPopup::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;

    const auto w = getWidth(), h = getHeight();
    g.setColour (findColour (backgroundColourId));
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), (float) (int) ((float) h * 0.2f));

    const auto inset = (int) ((float) h / 4.0f);
    g.setColour (findColour (textColourId));
    g.setFont (font);
    g.drawText (text, inset, 0, juce::jmax (0, w - 2 * inset), h, justification, true);
}
} // namespace vk::nure
