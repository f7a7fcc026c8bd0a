#include "framework/gui/files/TableLabel.h"

namespace vk::pluginCore
{
void TableLabel::resized()
{
    // setFont repaints only when the font really changes.
    setFont (juce::Font ((float) getHeight() * 0.7f, juce::Font::plain));
}
} // namespace vk::pluginCore
