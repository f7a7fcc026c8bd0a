#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** The text field a value's label opens for typing a new value. A double click in it selects
    the whole value, as the click that opened it did: juce::TextEditor's own double click
    selects a word, and in "-100 dB" that is "100", so a typed "-60" would read "--60 dB".

    Made by a label's createEditorComponent, with that label's font and colours, as
    juce::Label makes its own field. Message thread only.
*/
class ValueTextEditor : public juce::TextEditor
{
public:
    explicit ValueTextEditor (juce::Label& owner);
    ~ValueTextEditor() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTextEditor)
};
} // namespace vk::pluginCore
