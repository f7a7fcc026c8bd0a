/*
 * Checks the checker's text handling with no network: parseVersionString on odd and broken inputs,
 * the comparison values that decide whether a version is newer, how VersionInfoResponse splits a
 * reply of colon-separated pairs joined by semicolons, and how the user agent is built. The
 * table-driven cases go through parameterised tests, one row per input. One test repeats a reply
 * in a locale that writes decimals with a comma, as some hosts set.
 */
#include "framework/UpdateChecker.h"
#include "framework/VersionInfoResponse.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

namespace vk::pluginCore
{
namespace
{
using Version = UpdateChecker::Version;

//==============================================================================
struct VersionTextCase
{
    const char* text;
    int major, minor, patch;
    bool isBeta;
    // 99 when the text carries no beta, 0 when it says beta with no readable number after it.
    int betaNumber;
};

class ParseVersionStringTest : public testing::TestWithParam<VersionTextCase>
{
};

TEST_P (ParseVersionStringTest, ReadsNumbersAndBeta)
{
    const auto& c = GetParam();
    // The outputs start at values no case expects, and isBeta at the opposite of the expected
    // answer, so an output the parser leaves untouched fails.
    int major = -1, minor = -1, patch = -1, betaNumber = -1;
    bool isBeta = ! c.isBeta;

    parseVersionString (juce::String::fromUTF8 (c.text), major, minor, patch, isBeta, betaNumber);

    EXPECT_EQ (major, c.major);
    EXPECT_EQ (minor, c.minor);
    EXPECT_EQ (patch, c.patch);
    EXPECT_EQ (isBeta, c.isBeta);
    EXPECT_EQ (betaNumber, c.betaNumber);
}

// Missing or unreadable parts become 0 and parts past the third are ignored; "-1.0.0" reads as
// 0.0.0 in full, and the beta word counts only in lower case, with or without a blank before it.
INSTANTIATE_TEST_SUITE_P (
    Texts, ParseVersionStringTest,
    testing::Values (VersionTextCase { "1.1.0", 1, 1, 0, false, 99 },
                     VersionTextCase { " 1.1.0 \n", 1, 1, 0, false, 99 },
                     VersionTextCase { "1.2.0 beta 3", 1, 2, 0, true, 3 },
                     VersionTextCase { "1.2.0beta3", 1, 2, 0, true, 3 },
                     VersionTextCase { "1.2.0 beta", 1, 2, 0, true, 0 },
                     VersionTextCase { "1.2.0 beta x", 1, 2, 0, true, 0 },
                     VersionTextCase { "1.2.0 Beta 3", 1, 2, 0, false, 99 }, // the word is case-sensitive
                     VersionTextCase { "1.2", 1, 2, 0, false, 99 },
                     VersionTextCase { "1.2.3.4", 1, 2, 3, false, 99 },
                     VersionTextCase { "x.2.3", 0, 2, 3, false, 99 },
                     VersionTextCase { "1.2.0:x", 1, 2, 0, false, 99 },
                     VersionTextCase { "-1.0.0", 0, 0, 0, false, 99 },
                     VersionTextCase { "0.0.0", 0, 0, 0, false, 99 },
                     VersionTextCase { "", 0, 0, 0, false, 99 },
                     // Over-long numbers saturate instead of wrapping to negative values.
                     VersionTextCase { "99999999999.0.0 beta 99999999999", 2147483647, 0, 0, true, 2147483647 }));

//==============================================================================
struct ComparisonCase
{
    const char* running;
    const char* latest;
    bool latestIsNewer;
};

class VersionComparisonTest : public testing::TestWithParam<ComparisonCase>
{
};

// Newer means a strictly higher comparison value, so equal versions are not newer.
TEST_P (VersionComparisonTest, NewerOnlyWhenStrictlyAbove)
{
    const auto& c = GetParam();
    const auto running = Version::fromString (c.running);
    const auto latest = Version::fromString (c.latest);

    EXPECT_EQ (running.getComparisonValue() < latest.getComparisonValue(), c.latestIsNewer)
        << c.running << " vs " << c.latest;
}

// A release is above its own betas: 1.2.0 gives 12099 and its beta 3 gives 12003.
INSTANTIATE_TEST_SUITE_P (
    Versions, VersionComparisonTest,
    testing::Values (ComparisonCase { "1.1.0", "1.1.0", false },
                     ComparisonCase { "1.1.0", "1.1.1", true },
                     ComparisonCase { "1.1.0", "1.2.0 beta 1", true },
                     ComparisonCase { "1.1.0", "1.0.9", false },
                     ComparisonCase { "1.2.0 beta 3", "1.2.0", true },
                     ComparisonCase { "1.2.0 beta 3", "1.2.0 beta 4", true },
                     ComparisonCase { "1.2.0 beta 3", "1.2.0 beta 3", false },
                     ComparisonCase { "1.1.0", "0.0.0", false },
                     // A 32-bit comparison value would wrap around for these.
                     ComparisonCase { "1.1.0", "2147483647.0.0", true },
                     ComparisonCase { "1.1.0", "300000.0.0", true },
                     ComparisonCase { "300000.0.0", "1.1.0", false }));

TEST (UpdateCheckerVersion, ComparisonValuesAndDefaults)
{
    EXPECT_EQ (Version::fromString ("1.2.0").getComparisonValue(), 12099);
    EXPECT_EQ (Version::fromString ("1.2.0 beta 3").getComparisonValue(), 12003);
    // An empty text still scores 99, above the 0 of a default Version, so even an empty reply
    // outranks a version not yet reported.
    EXPECT_EQ (Version::fromString ("").getComparisonValue(), 99);
    // The largest major gives a value far past any 32-bit integer, so the comparison needs 64
    // bits.
    EXPECT_EQ (Version::fromString ("2147483647.0.0").getComparisonValue(), 21474836470099LL);
    EXPECT_EQ (Version().getComparisonValue(), 0); // nothing reported yet
}

//==============================================================================
struct ResponseCase
{
    const char* body;
    const char* winVersion;
    juce::int64 releaseDate;
};

class VersionInfoResponseTest : public testing::TestWithParam<ResponseCase>
{
};

TEST_P (VersionInfoResponseTest, ReadsVersionAndReleaseDate)
{
    const auto& c = GetParam();
    const VersionInfoResponse response (juce::String::fromUTF8 (c.body));

    EXPECT_EQ (response.getWinVersion(), juce::String (c.winVersion)) << c.body;
    EXPECT_EQ (response.getWinReleaseDate(), c.releaseDate) << c.body;
}

// Keys match in any case; a value runs from the first colon to the next semicolon, keeping later
// colons; the last of repeated keys wins, even over one inside quotes; a key without a colon reads
// as empty. Absent keys give "0.0.0" and 0, and a date reads its leading digits, giving 0 when it
// has none or is negative and the largest int64 when too long.
INSTANTIATE_TEST_SUITE_P (
    Bodies, VersionInfoResponseTest,
    testing::Values (ResponseCase { "winVersion:1.2.0;winReleaseDate:1700000000000", "1.2.0", 1700000000000LL },
                     ResponseCase { "WINVERSION:2.0.0;WinReleaseDate:5", "2.0.0", 5 },
                     // A blank after the separator becomes part of the key.
                     ResponseCase { "macVersion:3.0.0; winVersion:2.0.0", "0.0.0", 0 },
                     ResponseCase { "winVersion:1.2.0:x", "1.2.0:x", 0 },
                     ResponseCase { "winVersion:1.0.0;winVersion:1.3.0", "1.3.0", 0 },
                     ResponseCase { "\"note;winVersion:9.9.9\";winVersion:1.1.1", "1.1.1", 0 },
                     ResponseCase { ";;winVersion;winReleaseDate:", "", 0 },
                     ResponseCase { "", "0.0.0", 0 },
                     ResponseCase { "winReleaseDate:12", "0.0.0", 12 },
                     ResponseCase { "winVersion:1.2.0;winReleaseDate:soon", "1.2.0", 0 },
                     ResponseCase { "winVersion:1.2.0;winReleaseDate:-5", "1.2.0", 0 },
                     ResponseCase { "winReleaseDate:123abc", "0.0.0", 123 },
                     ResponseCase { "winReleaseDate:99999999999999999999999", "0.0.0",
                                    std::numeric_limits<juce::int64>::max() }));

TEST (VersionInfoResponse, OtherKeysKeepTheirValuesUntrimmed)
{
    // Values keep their surrounding blanks, lookup ignores case, and a bare key has an empty
    // value, not the default.
    const VersionInfoResponse response ("a: b ;flag;x:1:2");

    EXPECT_EQ (response.getValue ("a"), " b ");
    EXPECT_EQ (response.getValue ("flag", "absent"), "");
    EXPECT_EQ (response.getValue ("X"), "1:2");
    EXPECT_EQ (response.getValue ("missing", "absent"), "absent");
}

// A host may set a locale that writes decimals with a comma (GTK and Qt hosts set it from the
// desktop's); the answer's version and date are whole numbers and read the same in it.
TEST (VersionInfoResponse, AnAnswerReadsAlikeInACommaLocale)
{
    // The same check runs once in the C locale and once in a comma locale.
    const auto check = [] (const char* locale) {
        const VersionInfoResponse response ("winVersion:1.12.3 beta 4;winReleaseDate:1754438400000");
        EXPECT_EQ (response.getWinReleaseDate(), (juce::int64) 1754438400000) << locale;

        const auto version = UpdateChecker::Version::fromString (response.getWinVersion());
        EXPECT_EQ (version.major, 1) << locale;
        EXPECT_EQ (version.minor, 12) << locale;
        EXPECT_EQ (version.patch, 3) << locale;
        EXPECT_TRUE (version.isBeta) << locale;
        EXPECT_EQ (version.betaNumber, 4) << locale;
    };

    check ("the C locale");

    const vk::test::ScopedCommaLocale comma;
    // An empty problem means the comma locale was really set; without it the second check would
    // prove nothing.
    ASSERT_EQ (comma.getProblem(), "");
    check (vk::test::CommaLocale::name);
}

//==============================================================================
TEST (UpdateCheckerUserAgent, NameVersionHostAndSystem)
{
    // The version text is trimmed and its inner blanks dropped for the user agent, yet it still
    // parses to 12003.
    UpdateChecker checker ({ "Nure", " 1.2.0 beta 3\t", "Some Host", {} });

    const auto system = getOperatingSystemNameForUserAgent (juce::SystemStats::getOperatingSystemType());
    EXPECT_EQ (checker.getUserAgent(), "Nure/1.2.0beta3-Some Host (" + system + ")");
    EXPECT_EQ (checker.getCurrentVersion().getComparisonValue(), 12003);
}

TEST (UpdateCheckerUserAgent, SystemNames)
{
    using OS = juce::SystemStats;
    // Only the listed Windows versions get a name; the generic Windows value and every other
    // system fall back to Unknown OS.
    const std::pair<OS::OperatingSystemType, const char*> cases[] = {
        { OS::Win2000, "Windows 2000" },
        { OS::WinXP, "Windows XP" },
        { OS::WinVista, "Windows Vista" },
        { OS::Windows7, "Windows 7" },
        { OS::Windows8_0, "Windows 8.0" },
        { OS::Windows8_1, "Windows 8.1" },
        { OS::Windows10, "Windows 10" },
        { OS::Windows11, "Windows 11" },
        { OS::Linux, "Unknown OS" },
        { OS::MacOS_13, "Unknown OS" },
        { OS::Windows, "Unknown OS" },
        { OS::UnknownOS, "Unknown OS" },
    };

    for (const auto& [type, name] : cases)
        EXPECT_EQ (getOperatingSystemNameForUserAgent (type), juce::String (name)) << (int) type;
}
} // namespace
} // namespace vk::pluginCore
