#pragma once

namespace vk::nure
{
/** The colour ids of the plug-in's own components, in one place so that no two collide. The
    plug-in look-and-feel gives each its default; the components alias them as their ColourIds
    and read them with findColour, so a colour set on a component itself wins. */
struct PluginColourIds
{
    enum
    {
        resizer = 0x8994010,                    ///< the editor's corner resize grip
        sideBarBackground = 0x2731200,          ///< side bar
        frequencyRulerBackground = 0x2733209,   ///< frequency ruler
        settingsPanelBackground = 0x2731212,    ///< settings panel
        cyclingArrowsBackground = 0x2739812,    ///< the colour-map arrows of the settings panel
        buttonBarBackground = 0x2731333,        ///< button bars; also outlines the text buttons on one
        colourMapPreviewBackground = 0x2731072, ///< colour-map preview
        readoutPopupBackground = 0x2765412,     ///< frequency / note readout pop-up: background
        readoutPopupText = 0x2765413            ///< frequency / note readout pop-up: text
    };
};
} // namespace vk::nure
