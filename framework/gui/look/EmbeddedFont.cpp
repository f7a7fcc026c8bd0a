/*
 * Wraps a typeface built from in-memory font bytes in a juce::Font.
 */
#include "framework/gui/look/EmbeddedFont.h"

namespace vk::pluginCore
{
juce::Font makeEmbeddedFont (const void* data, size_t numBytes)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, numBytes));
}
} // namespace vk::pluginCore
