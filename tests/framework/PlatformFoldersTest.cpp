#include "framework/GlobalSettingsFile.h"
#include "framework/platform/PlatformFolders.h"
#include "framework/platform/PlatformLanguage.h"
#include "tests/framework/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace vk::pluginCore
{
namespace
{
using test::ScopedEnvironmentVariable;
using Env = std::optional<std::string>;

struct FolderCase
{
    const char* name;
    Env variable;
    const char* expected; // "~" stands for the home folder
};

juce::String expand (const juce::String& path)
{
    return path.replace ("~", test::getTestHome().getFullPathName());
}

class UserFolderTest : public testing::TestWithParam<FolderCase>
{
};

TEST_P (UserFolderTest, FollowsXdgConfigHome)
{
    ScopedEnvironmentVariable home ("HOME", test::getTestHome().getFullPathName().toStdString());
    ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", GetParam().variable);

    EXPECT_EQ (PlatformFolders::getUserApplicationDataFolder().getFullPathName(), expand (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (
    Variables, UserFolderTest,
    testing::Values (FolderCase { "Absolute", "/some/config", "/some/config" },
                     FolderCase { "Unset", std::nullopt, "~/.config" },
                     FolderCase { "Empty", "", "~/.config" },
                     FolderCase { "Relative", "relative/config", "~/.config" }),
    [] (const testing::TestParamInfo<FolderCase>& caseInfo) { return std::string (caseInfo.param.name); });

class AllUsersFolderTest : public testing::TestWithParam<FolderCase>
{
};

TEST_P (AllUsersFolderTest, TakesTheFirstUsableXdgDataDir)
{
    ScopedEnvironmentVariable dataDirs ("XDG_DATA_DIRS", GetParam().variable);

    EXPECT_EQ (PlatformFolders::getAllUsersApplicationDataFolder().getFullPathName(), juce::String (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (
    Variables, AllUsersFolderTest,
    testing::Values (FolderCase { "List", "/opt/share:/usr/share", "/opt/share" },
                     FolderCase { "Single", "/opt/share", "/opt/share" },
                     FolderCase { "SkipsEmptyAndRelative", "::relative:/usr/share/", "/usr/share" },
                     FolderCase { "Unset", std::nullopt, "/usr/local/share" },
                     FolderCase { "Empty", "", "/usr/local/share" }),
    [] (const testing::TestParamInfo<FolderCase>& caseInfo) { return std::string (caseInfo.param.name); });

TEST (GlobalSettingsFileTest, LiesInTheVendorFolderOfTheUserConfiguration)
{
    ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", "/some/config");

    EXPECT_EQ (GlobalSettingsFile::getLocation().getFullPathName(), "/some/config/Vaskor/Nure/Nure.settings");
}

struct LanguageCase
{
    const char* name;
    Env lcAll;
    Env lcMessages;
    Env lang;
    const char* expected;
};

class DisplayLanguageTest : public testing::TestWithParam<LanguageCase>
{
};

TEST_P (DisplayLanguageTest, ComesFromTheFirstNonEmptyLocaleVariable)
{
    const auto& languageCase = GetParam();
    ScopedEnvironmentVariable lcAll ("LC_ALL", languageCase.lcAll);
    ScopedEnvironmentVariable lcMessages ("LC_MESSAGES", languageCase.lcMessages);
    ScopedEnvironmentVariable lang ("LANG", languageCase.lang);

    EXPECT_EQ (PlatformLanguage::getDisplayLanguage(), juce::String (languageCase.expected));
}

INSTANTIATE_TEST_SUITE_P (
    Variables, DisplayLanguageTest,
    testing::Values (LanguageCase { "LcAllWins", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8", "fr" },
                     LanguageCase { "EmptyLcAllIsSkipped", "", "es_ES.UTF-8", "de_DE.UTF-8", "es" },
                     LanguageCase { "LangLast", std::nullopt, std::nullopt, "pt_BR.UTF-8", "pt" },
                     LanguageCase { "Modifier", std::nullopt, std::nullopt, "it_IT@euro", "it" },
                     LanguageCase { "LanguageOnly", std::nullopt, std::nullopt, "de", "de" },
                     LanguageCase { "ThreeLetters", std::nullopt, std::nullopt, "fre", "fre" },
                     LanguageCase { "UpperCase", std::nullopt, std::nullopt, "FR_fr", "fr" },
                     LanguageCase { "CLocaleOverridesLang", "C", std::nullopt, "fr_FR.UTF-8", "en" },
                     LanguageCase { "CUtf8", std::nullopt, "C.UTF-8", "fr_FR.UTF-8", "en" },
                     LanguageCase { "Posix", std::nullopt, std::nullopt, "POSIX", "en" },
                     LanguageCase { "Unusable", std::nullopt, std::nullopt, "/usr/lib/locale/x", "en" },
                     LanguageCase { "NothingSet", std::nullopt, std::nullopt, std::nullopt, "en" },
                     LanguageCase { "AllEmpty", "", "", "", "en" }),
    [] (const testing::TestParamInfo<LanguageCase>& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
} // namespace vk::pluginCore
