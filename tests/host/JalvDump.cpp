/*
 * Reads jalv's dump log by plain text search, not as Turtle. reportedValues walks every occurrence
 * of the plug-in's patch:property prefix and stores the quoted patch:value after it, so later
 * reports overwrite earlier ones. askedForValues looks for patch:Get in each UI-to-plug-in
 * message.
 */
#include "tests/host/JalvDump.h"

namespace vk::test::JalvDump
{
std::map<juce::String, double> reportedValues (const juce::String& hostLog, const juce::String& pluginUri)
{
    std::map<juce::String, double> values;
    // The id is whatever follows this prefix up to ">", e.g. "<uri:gain>" gives "gain".
    const auto propertyOpening = juce::String ("patch:property <") + pluginUri + ":";

    for (int at = hostLog.indexOf (propertyOpening); at >= 0; at = hostLog.indexOf (at + 1, propertyOpening))
    {
        const auto rest = hostLog.substring (at + propertyOpening.length());
        const auto id = rest.upToFirstOccurrenceOf (">", false, false);
        const auto value = rest.fromFirstOccurrenceOf ("patch:value \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        // A comma locale's "0,5" becomes "0.5", read as 0.5.
        if (value.isNotEmpty())
            values[id] = value.replaceCharacter (',', '.').getDoubleValue();
    }

    return values;
}

bool askedForValues (const juce::String& hostLog)
{
    // Each message: a heading "## UI => Plugin (<n> bytes) ##", then its Turtle up to the next heading.
    const juce::String heading ("## UI => Plugin");

    for (int at = hostLog.indexOf (heading); at >= 0; at = hostLog.indexOf (at + 1, heading))
    {
        // Skips the heading's "(<n> bytes) ##" so the body starts here; the next "##" ends it.
        const auto message = hostLog.substring (at + heading.length()).fromFirstOccurrenceOf ("##", false, false);
        if (message.upToFirstOccurrenceOf ("##", false, false).contains ("patch:Get"))
            return true;
    }

    return false;
}
} // namespace vk::test::JalvDump
