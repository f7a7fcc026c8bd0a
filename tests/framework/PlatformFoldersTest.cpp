/*
 * Tests how platform folders and the display language are found from XDG and locale environment
 * variables. Each test sets those variables for its own scope, and std::nullopt is used for the
 * cases named as unset. The tests pin down several rules. XDG_CONFIG_HOME counts only when
 * absolute. The first absolute XDG_DATA_DIRS entry wins. The pictures folder comes from
 * user-dirs.dirs under the config folder, with home as the fallback. The language is the lowercase
 * code from the first non-empty of LC_ALL, LC_MESSAGES and LANG, with "en" as the default.
 */
#include "framework/platform/PlatformFolders.h"
#include "framework/GlobalSettingsFile.h"
#include "framework/platform/PlatformLanguage.h"
#include "tests/framework/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vk::pluginCore
{
namespace
{
using test::ScopedEnvironmentVariable;
using Env = std::optional<std::string>;

// One environment value and the folder expected from it.
struct FolderCase
{
    const char* name;
    Env variable;
    const char* expected; // "~" stands for the home folder
};

// Replaces every "~" with the test home, so "~/.config" becomes that home's .config folder.
juce::String expand (const juce::String& path)
{
    return path.replace ("~", test::getTestHome().getFullPathName());
}

class UserFolderTest : public testing::TestWithParam<FolderCase>
{
};

TEST_P (UserFolderTest, FollowsXdgConfigHome)
{
    // HOME points at the test home, so the "~/.config" fallback is predictable.
    ScopedEnvironmentVariable home ("HOME", test::getTestHome().getFullPathName().toStdString());
    ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", GetParam().variable);

    EXPECT_EQ (PlatformFolders::getUserApplicationDataFolder().getFullPathName(), expand (GetParam().expected));
}

// Empty and relative values are both ignored and give the same fallback as an unset variable.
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

// SkipsEmptyAndRelative passes two empty entries and "relative" before reaching "/usr/share/". The
// expected path has no trailing slash. The fallback is "/usr/local/share".
INSTANTIATE_TEST_SUITE_P (
    Variables, AllUsersFolderTest,
    testing::Values (FolderCase { "List", "/opt/share:/usr/share", "/opt/share" },
                     FolderCase { "Single", "/opt/share", "/opt/share" },
                     FolderCase { "SkipsEmptyAndRelative", "::relative:/usr/share/", "/usr/share" },
                     FolderCase { "Unset", std::nullopt, "/usr/local/share" },
                     FolderCase { "Empty", "", "/usr/local/share" }),
    [] (const testing::TestParamInfo<FolderCase>& caseInfo) { return std::string (caseInfo.param.name); });

// One user-dirs.dirs text, the folders that exist, and the expected pictures folder.
struct PicturesCase
{
    const char* name;
    std::optional<const char*> userDirs; // the file's text; "@" stands for a folder outside home
    std::vector<const char*> folders;    // made before the lookup ("~" home, "@" outside)
    const char* expected;
};

class PicturesFolderTest : public testing::TestWithParam<PicturesCase>
{
};

TEST_P (PicturesFolderTest, IsTheOneTheDesktopNamesElseHome)
{
    // Each case gets its own root named after it, so files from one case never affect another.
    const auto root = test::getTestHome().getChildFile ("pictures-" + juce::String (GetParam().name));
    const auto home = root.getChildFile ("home");
    const auto outside = root.getChildFile ("elsewhere");
    const auto config = root.getChildFile ("config");
    ASSERT_TRUE (home.createDirectory() && config.createDirectory());

    auto resolve = [&] (juce::String path) { return path.replace ("~", home.getFullPathName()).replace ("@", outside.getFullPathName()); };

    ScopedEnvironmentVariable homeVariable ("HOME", home.getFullPathName().toStdString());
    ScopedEnvironmentVariable configVariable ("XDG_CONFIG_HOME", config.getFullPathName().toStdString());

    // Folders are created first because a named folder that does not exist is not accepted.
    for (const auto* folder : GetParam().folders)
        ASSERT_TRUE (juce::File (resolve (folder)).createDirectory());

    // NoFile writes nothing, so the lookup finds no user-dirs file at all.
    if (GetParam().userDirs.has_value())
    {
        ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText (resolve (*GetParam().userDirs)));
    }

    EXPECT_EQ (PlatformFolders::getUserPicturesFolder().getFullPathName(), resolve (GetParam().expected));
    root.deleteRecursively();
}

// Several cases pin down the parser. Commented lines are skipped and spaces around "=" are
// allowed. Backslash escapes give a literal quote and "$", and the last line for the key wins.
// Several other cases fall back to home even when ~/Pictures exists: a missing folder, bare
// "$HOME/", a relative or unquoted value, any variable other than $HOME, or a longer key.
INSTANTIATE_TEST_SUITE_P (
    UserDirs, PicturesFolderTest,
    testing::Values (
        PicturesCase { "UnderHome", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", { "~/Bilder" }, "~/Bilder" },
        PicturesCase { "Absolute", "XDG_PICTURES_DIR=\"@/Shots\"\n", { "@/Shots" }, "@/Shots" },
        PicturesCase { "AmongOtherLines",
                       "# XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                       "  XDG_PICTURES_DIR = \"$HOME/Images\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
                       { "~/Old", "~/Music", "~/Images", "~/Videos" },
                       "~/Images" },
        PicturesCase { "Escaped", "XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\" \\$1\"\n", { "~/My \"Shots\" $1" }, "~/My \"Shots\" $1" },
        PicturesCase { "LastLineWins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", { "~/A", "~/B" }, "~/B" },
        PicturesCase { "FolderMissing", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n", { "~/Pictures" }, "~" },
        PicturesCase { "NoFile", std::nullopt, { "~/Pictures" }, "~" },
        PicturesCase { "NoLine", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", { "~/Music", "~/Pictures" }, "~" },
        PicturesCase { "SwitchedOff", "XDG_PICTURES_DIR=\"$HOME/\"\n", { "~/Pictures" }, "~" },
        PicturesCase { "Relative", "XDG_PICTURES_DIR=\"Pictures\"\n", { "~/Pictures" }, "~" },
        PicturesCase { "Unquoted", "XDG_PICTURES_DIR=$HOME/Pictures\n", { "~/Pictures" }, "~" },
        PicturesCase { "OtherVariable", "XDG_PICTURES_DIR=\"$XDG_DATA_HOME/Pictures\"\n", { "~/Pictures" }, "~" },
        PicturesCase { "SimilarKey", "XDG_PICTURES_DIR_OLD=\"$HOME/Old\"\n", { "~/Old" }, "~" }),
    [] (const testing::TestParamInfo<PicturesCase>& caseInfo) { return std::string (caseInfo.param.name); });

// With XDG_CONFIG_HOME unset the file is read from ~/.config. When the variable names another
// folder, ~/.config is not consulted.
TEST (PicturesFolderLookup, FollowsXdgConfigHomeToTheUserDirsFile)
{
    const auto root = test::getTestHome().getChildFile ("pictures-config-home");
    const auto home = root.getChildFile ("home");
    ASSERT_TRUE (home.getChildFile (".config").createDirectory() && home.getChildFile ("Bilder").createDirectory());
    ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));

    ScopedEnvironmentVariable homeVariable ("HOME", home.getFullPathName().toStdString());

    {
        ScopedEnvironmentVariable configVariable ("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ (PlatformFolders::getUserPicturesFolder(), home.getChildFile ("Bilder")) << "~/.config without the variable";
    }
    {
        // The variable names another folder, without a user-dirs file: nothing from ~/.config.
        ScopedEnvironmentVariable configVariable ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toStdString());
        // The named config folder was never created, so no file is found and the result is home.
        EXPECT_EQ (PlatformFolders::getUserPicturesFolder(), home);
    }
    root.deleteRecursively();
}

// The settings file sits in vendor and product folders under XDG_CONFIG_HOME.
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

// The code is the language part of the first non-empty variable. The region, codeset and "@"
// modifier are dropped and the code is lowercased, so "FR_fr" gives "fr". Three letters are kept.
// "C", "C.UTF-8", "POSIX" and a path all give "en", and "C" in LC_ALL wins over LANG.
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
