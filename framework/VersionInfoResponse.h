#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** The body of the update server's "lastVersion.php" reply.

    The body is a list of "key:value" items separated by ";". A ";" inside
    double quotes does not separate (the quotes stay part of the item), empty
    items count, and an item without ":" is a key with an empty value. Keys
    and values are not trimmed, keys are compared without regard to case, and
    when a key occurs more than once the last value wins.

    A plain value object: use it on any thread.
*/
class VersionInfoResponse
{
public:
    explicit VersionInfoResponse (const juce::String& body);

    /** The value of a key (case-insensitive), or defaultValue when absent. */
    juce::String getValue (const juce::String& key, const juce::String& defaultValue = {}) const;

    /** The latest version as text ("winVersion"), "0.0.0" when absent. */
    juce::String getWinVersion() const;

    /** The release date of the latest version ("winReleaseDate") in
        milliseconds since 1970-01-01 UTC; 0 when absent or when its text does
        not start with digits. Digits beyond the 64-bit range saturate. */
    juce::int64 getWinReleaseDate() const;

private:
    juce::StringPairArray values { true };

    JUCE_LEAK_DETECTOR (VersionInfoResponse)
};
} // namespace vk::pluginCore
