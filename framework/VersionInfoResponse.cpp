#include "framework/VersionInfoResponse.h"

#include <limits>

namespace vk::pluginCore
{
VersionInfoResponse::VersionInfoResponse (const juce::String& body)
{
    juce::StringArray tokens;
    tokens.addTokens (body, ";", "\"");

    for (const auto& token : tokens)
    {
        const auto colon = token.indexOfChar (':');

        if (colon < 0)
            values.set (token, {});
        else
            values.set (token.substring (0, colon), token.substring (colon + 1));
    }
}

juce::String VersionInfoResponse::getValue (const juce::String& key, const juce::String& defaultValue) const
{
    return values.getValue (key, defaultValue);
}

juce::String VersionInfoResponse::getWinVersion() const
{
    return getValue ("winVersion", "0.0.0");
}

juce::int64 VersionInfoResponse::getWinReleaseDate() const
{
    // Read by hand rather than with String::getLargeIntValue: that one wraps
    // around (signed overflow) on an over-long number, which could turn a
    // garbled date into a negative one.
    constexpr auto maxValue = std::numeric_limits<juce::int64>::max();
    const auto value = getValue ("winReleaseDate", "0");
    auto text = value.getCharPointer();

    while (text.isWhitespace())
        ++text;

    juce::int64 result = 0;

    for (auto c = *text; c >= '0' && c <= '9'; c = *++text)
    {
        const auto digit = (juce::int64) (c - '0');

        if (result > (maxValue - digit) / 10)
            return maxValue;

        result = result * 10 + digit;
    }

    return result;
}
} // namespace vk::pluginCore
