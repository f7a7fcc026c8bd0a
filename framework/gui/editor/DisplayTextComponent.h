#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** A read-only, word-wrapped, scrolling text view on a rounded background, coloured
    from ChangeLogColourIds (textBackgroundColourId, textColourId). Message thread. */
class DisplayTextComponent : public juce::Component
{
public:
    DisplayTextComponent();

    /** Replaces the text (no change notification). */
    void setText (const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;

    juce::TextEditor textEditor { juce::String(), 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayTextComponent)
};
} // namespace vk::pluginCore
