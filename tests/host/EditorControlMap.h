#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::test
{
/** Where the window's controls lie in an editor of this size with the settings panel open:
    the panel (right of the side bar, 23 % of the width) is laid out on a 402 x 1000 grid. */
struct ControlMap
{
    ControlMap (int w, int h) : width (w), height (h), sideBar (juce::jmax (15, (int) ((float) w * 0.05f))),
                                panel ((int) ((float) w * 0.23f)) {}

    juce::Point<int> inPanel (float designX, float designY) const
    {
        return { sideBar + juce::roundToInt (designX * (float) panel / 402.0f), juce::roundToInt (designY * (float) height / 1000.0f) };
    }

    juce::Point<int> settingsButton() const
    {
        const auto icon = juce::jmax (juce::jmin (sideBar, 15), (4 * sideBar) / 6);
        return { sideBar / 2, icon / 7 + sideBar / 2 };
    }

    /** The button that opens the presets menu, in the panel's header. */
    juce::Point<int> presetsButton() const { return inPanel (223.0f, 59.0f); }

    juce::Point<int> picture() const { return { sideBar + panel + (width - sideBar - panel) / 3, height / 2 }; }

    int width, height, sideBar, panel;
};
} // namespace vk::test
