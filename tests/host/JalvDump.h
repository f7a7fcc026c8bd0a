#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace vk::test
{
/** What jalv prints of the messages between an LV2 plug-in and its window when it runs with -d
    (dump): each atom message, UI to plug-in and plug-in to UI, as Turtle. Any thread. */
namespace JalvDump
{
/** The values the plug-in reported to the host (each patch:Set it passed on to the plug-in's
    window), by parameter id; the last one of each counts. Decimals are read with a point or,
    from a host in a comma locale, a comma. */
std::map<juce::String, double> reportedValues (const juce::String& hostLog, const juce::String& pluginUri);

/** Whether the host asked the plug-in for its values: a patch:Get it sent to the plug-in. */
bool askedForValues (const juce::String& hostLog);
} // namespace JalvDump
} // namespace vk::test
