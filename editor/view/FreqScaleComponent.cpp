/*
 * Draws the frequency ruler. A scale change on any thread only triggers an async update, and the
 * tick rebuild and repaint then run on the message thread. resized also rebuilds the ticks after
 * choosing the font. paint places each label where the scale's frequencyToPosition puts its tick.
 */
#include "editor/view/FreqScaleComponent.h"

#include "editor/look/PluginLookAndFeel.h"
#include "editor/view/FrequencyLabels.h"
#include "framework/ThreadRules.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/StyleIDs.h"

namespace vk::nure
{
FreqScaleComponent::FreqScaleComponent (FrequencyScale& scale)
    : frequencyScale (scale)
{
    setOpaque (true);
    setBufferedToImage (true);
    getProperties().set (pluginCore::StyleIDs::fontCategory, pluginCore::FontCategory::smallText);
    frequencyScale.addListener (this);
}

FreqScaleComponent::~FreqScaleComponent()
{
    // Removal waits for a report in progress on "ima"; no report reaches this component after
    // it. The async updater then cancels a pending rebuild.
    frequencyScale.removeListener (this);
    cancelPendingUpdate();
}

void FreqScaleComponent::frequencyScaleChanged()
{
    triggerAsyncUpdate();
}

void FreqScaleComponent::handleAsyncUpdate()
{
    updateTicks();
    repaint();
}

void FreqScaleComponent::updateTicks()
{
    NURE_ASSERT_MESSAGE_THREAD();
    // If the minimum is not below the maximum, the list comes back empty and paint draws nothing.
    ticks = computeRulerTicks (frequencyScale.getMinFrequency(), frequencyScale.getMaxFrequency());
}

void FreqScaleComponent::resized()
{
    if (auto* look = dynamic_cast<PluginLookAndFeel*> (&getLookAndFeel()))
        font = look->monoFont;

    const auto s = juce::jmax (pluginCore::getScaledFontHeight (*this), 15.0f);
    font = font.withHeight (0.8f * juce::jmin (s, (float) getHeight()));
    updateTicks();
}

void FreqScaleComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    g.setColour (juce::Colour (labelColour));
    g.setFont (font);

    const auto w = getWidth(), h = getHeight();
    const auto d = font.getHeight();
    const auto numTicks = (int) ticks.size();

    for (int i = 0; i < numTicks; ++i)
    {
        const auto f = ticks[(size_t) i];
        const auto p = frequencyScale.frequencyToPosition (f);
        // p runs from 0 at the bottom to 1 at the top, and subtracting d centres the 2d-high label
        // box on the tick: h 400, p 0.5 and d 12 give y 188.
        auto y = (int) ((1.0f - p) * (float) h - d);

        const auto isEnd = i == 0 || i == numTicks - 1;

        // Inner labels keep clear of the two ends.
        if (! isEnd && ! ((int) (2.0f * d) < y && (float) y < (float) h - (float) (int) (4.0f * d)))
            continue;

        // Inner labels that got this far already lie inside these bounds, so only the two end
        // labels are clamped, the lowest onto the bottom edge and the highest onto the top.
        if (y > (int) ((float) h - 2.0f * d))
            y = (int) ((float) h - 2.0f * d);
        else if (y < 0)
            y = 0;

        g.drawFittedText (frequencyToTickLabel (f), 1, y, w - 1, (int) (2.0f * d), juce::Justification::centredLeft, 1);
    }
}
} // namespace vk::nure
