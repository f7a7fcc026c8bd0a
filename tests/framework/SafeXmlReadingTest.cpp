/*
 * Checks the safe XML helpers. The nesting estimate must count only real element tags. Parsing
 * must refuse text nested too deeply, invalid UTF-8, a bad binary header, a null pointer and a
 * negative size.
 */
#include "framework/SafeXmlReading.h"

#include <gtest/gtest.h>

namespace vk::pluginCore
{
// In the second case the "/>" inside the quoted value closes nothing, so a > c > d gives 3. In the
// fifth the stray closing tags never take the depth below zero, and <b><c/> then reaches 2.
TEST (SafeXmlReading, NestingDepthIsCountedLikeTheParserSeesIt)
{
    const std::pair<const char*, int> cases[] = {
        { "<?xml version=\"1.0\"?> <a/>", 1 },
        { "<a><b/><b/><c><d x=\"/>\"/></c></a>", 3 },
        { "<a x='<b><c>'><!-- <b><c><d> --><![CDATA[<b><c>]]></a>", 1 },
        { "<!DOCTYPE a><a><b></b><b><c/></b></a>", 3 },
        { "<a></a></a></a><b><c/></b>", 2 },
    };

    for (const auto& [text, depth] : cases)
        EXPECT_EQ (estimateXmlNestingDepth (text), depth) << text;
}

TEST (SafeXmlReading, RefusesDeepNestingInvalidUtf8AndBadHeaders)
{
    EXPECT_NE (parseXmlSafely (juce::String::repeatedString ("<a>", 60) + juce::String::repeatedString ("</a>", 60)), nullptr);
    EXPECT_EQ (parseXmlSafely (juce::String::repeatedString ("<a>", 100000)), nullptr);

    const char invalid[] = { 'V', 'C', '2', '!', 6, 0, 0, 0, '<', 'a', ' ', '\xfe', '/', '>', 0 };
    EXPECT_EQ (parseXmlFromBinarySafely (invalid, (int) sizeof (invalid)), nullptr);

    const char valid[] = { 'V', 'C', '2', '!', 4, 0, 0, 0, '<', 'a', '/', '>', 0 };
    EXPECT_NE (parseXmlFromBinarySafely (valid, (int) sizeof (valid)), nullptr);
    // The same valid block, cut to its first 8 bytes, must be refused.
    EXPECT_EQ (parseXmlFromBinarySafely (valid, 8), nullptr);
    EXPECT_EQ (parseXmlFromBinarySafely (nullptr, 100), nullptr);
    EXPECT_EQ (parseXmlFromBinarySafely (valid, -5), nullptr);
}
} // namespace vk::pluginCore
