#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** The text of one cell of a FileTableComponent: a label that knows its row and column and sets
    its text at 0.7 of its height. Message thread. */
class TableLabel : public juce::Label
{
public:
    TableLabel() = default;

    /** The font becomes the default typeface, plain, at 0.7 of the label's height. */
    void resized() override;

    int row = 0;
    int column = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableLabel)
};
} // namespace vk::pluginCore
