#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore::test
{
/** One line per menu item: "<id> <text>" for items, "# <text>" for section headers, "---" for
    separators, "<text> >" for submenus (their items follow, indented), with "(disabled)" and
    "(ticked)" marks. */
inline void describeMenu (const juce::PopupMenu& menu, juce::StringArray& lines, const juce::String& indent = {})
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        auto line = indent;

        if (item.isSeparator)
            line << "---";
        else if (item.isSectionHeader)
            line << "# " << item.text;
        else if (item.subMenu != nullptr)
            line << item.text << " >";
        else
            line << item.itemID << " " << item.text;

        if (! item.isSeparator && ! item.isSectionHeader && ! item.isEnabled)
            line << " (disabled)";
        if (item.isTicked)
            line << " (ticked)";

        lines.add (line);

        if (item.subMenu != nullptr)
            describeMenu (*item.subMenu, lines, indent + "  ");
    }
}

inline juce::StringArray describeMenu (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    describeMenu (menu, lines);
    return lines;
}
} // namespace vk::pluginCore::test
