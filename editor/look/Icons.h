#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vk::nure
{
/** The plug-in's vector icons. Each builder returns a fresh path (non-zero winding) in the
    icon's own coordinates; users fit it into their button, so only the shape matters.
    Any thread (pure functions). */
juce::Path createSnowflakeIcon(); ///< freeze: a snowflake with six branched arms
juce::Path createPictureIcon();   ///< export: a rounded frame holding a mountain landscape
juce::Path createExpandIcon();    ///< enter clean view: four corner brackets, corners outwards
juce::Path createCollapseIcon();  ///< leave clean view: the same brackets, corners inwards
juce::Path createPanelIcon();     ///< settings open: a rounded frame with a filled bar on its left
juce::Path createMenuIcon();      ///< three horizontal rounded bars
juce::Path createRulerIcon();     ///< a tall rounded frame with ticks of alternating lengths
juce::Path createWordMarkIcon();  ///< the letters N, U, R, E as four filled outlines, laid horizontally
} // namespace vk::nure
