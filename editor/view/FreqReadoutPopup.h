#pragma once

#include "editor/look/PluginColourIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::nure
{
/** The small floating label that shows the frequency and note under the mouse. It takes no
    clicks. Message thread. */
class FreqReadoutPopup : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = PluginColourIds::readoutPopupBackground,
        textColourId = PluginColourIds::readoutPopupText
    };

    FreqReadoutPopup();

    /** Stores the text and its justification and makes the popup as wide as the text needs
        (at least as wide as it is high, plus half its height), keeping its position and height. */
    void setText (const juce::String& newText, juce::Justification newJustification);

    const juce::String& getText() const noexcept { return text; }
    juce::Justification getJustification() const noexcept { return justification; }
    const juce::Font& getFont() const noexcept { return font; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Font font { 14.0f };
    juce::String text;
    juce::Justification justification { juce::Justification::centredLeft };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreqReadoutPopup)
};
} // namespace vk::nure
