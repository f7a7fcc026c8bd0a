#pragma once

namespace vk::pluginCore
{
/** Colour ids of the change-log overlay: its panel and the read-only text view inside it.
    The framework look-and-feel gives them their default values. */
struct ChangeLogColourIds
{
    enum
    {
        panelColourId = 0xc89320,           ///< the overlay's rounded panel
        textBackgroundColourId = 0xcbdef31, ///< background of the change-log text view
        textColourId = 0xcbdef32            ///< text of the change-log text view
    };
};
} // namespace vk::pluginCore
