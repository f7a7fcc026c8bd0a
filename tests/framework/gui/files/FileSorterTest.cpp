#include "framework/gui/files/FileSorter.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using vk::pluginCore::FileSorter;

namespace
{
int sign (int value) { return (value > 0) - (value < 0); }

/** A folder under the test home holding the folder "z" and the file "a.txt", so the
    folders-first rule has something on disk to ask about. */
struct FileSorterFolder : ::testing::Test
{
    void SetUp() override
    {
        root = vk::test::getTestHome().getChildFile ("FileSorterTest");
        root.deleteRecursively();
        ASSERT_TRUE (root.getChildFile ("z").createDirectory());
        ASSERT_TRUE (root.getChildFile ("a.txt").create());
        ASSERT_TRUE (root.getChildFile ("Zebra").createDirectory());
        ASSERT_TRUE (root.getChildFile ("b").create());
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::File root;
};
} // namespace

TEST_F (FileSorterFolder, ComparesFullPathsNaturallyWithoutRegardToCase)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool foldersFirst;
        int expectedSign;
    };

    // Names in the folder above; names that do not exist are plain (non-folder) files.
    const Case cases[] = {
        { "preset 1.xml", "Preset 2.xml", false, -1 },
        { "Preset 2.xml", "preset 10.xml", false, -1 }, // digit runs compare as numbers
        { "preset 10.xml", "preset 1.xml", false, 1 },
        { "preset 9.xml", "preset 10.xml", false, -1 },
        { "ALPHA.xml", "beta.xml", false, -1 }, // letters without regard to case
        { "alpha.xml", "BETA.xml", false, -1 },
        { "Preset.xml", "preset.xml", false, 0 }, // differ only in case: equal rank
        { "same.xml", "same.xml", false, 0 },
        { "a.txt", "z", false, -1 }, // without foldersFirst a folder is just a name
        { "z", "a.txt", false, 1 },
        { "a.txt", "z", true, 1 }, // folders first: the folder "z" goes before "a.txt"
        { "z", "a.txt", true, -1 },
        { "z", "Zebra", true, -1 }, // both folders: by name
        { "a.txt", "b", true, -1 }, // both files: by name
        { "z", "z", true, 0 },
    };

    for (const auto& c : cases)
    {
        const FileSorter sorter (c.foldersFirst);
        EXPECT_EQ (sign (sorter.compareElements (root.getChildFile (c.a), root.getChildFile (c.b))), c.expectedSign)
            << c.a << " vs " << c.b << (c.foldersFirst ? " (folders first)" : "");
    }
}

TEST_F (FileSorterFolder, SortsAnArrayInNaturalOrder)
{
    struct Case
    {
        std::vector<const char*> input;
        bool foldersFirst;
        std::vector<const char*> expected;
    };

    const Case cases[] = {
        { { "preset 10.xml", "Preset 2.xml", "preset 1.xml" }, false, { "preset 1.xml", "Preset 2.xml", "preset 10.xml" } },
        { { "b", "Zebra", "a.txt", "z" }, true, { "z", "Zebra", "a.txt", "b" } },
        { { "b", "Zebra", "a.txt", "z" }, false, { "a.txt", "b", "z", "Zebra" } },
        { { "only.xml" }, false, { "only.xml" } },
        { {}, true, {} },
    };

    for (const auto& c : cases)
    {
        juce::Array<juce::File> files;
        for (auto* name : c.input)
            files.add (root.getChildFile (name));

        FileSorter sorter (c.foldersFirst);
        files.sort (sorter);

        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileName());

        juce::StringArray expected;
        for (auto* name : c.expected)
            expected.add (name);

        EXPECT_EQ (names, expected) << names.joinIntoString (" | ").toStdString();
    }
}

TEST (FileSorter, ComparesWholePathsNotJustNames)
{
    // Files from different folders order by folder first: "/a/z" before "/b/a".
    const FileSorter sorter (false);
    EXPECT_LT (sorter.compareElements (juce::File ("/a/z"), juce::File ("/b/a")), 0);
}
