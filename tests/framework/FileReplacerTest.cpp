/*
 * Checks FileReplacer::replaceWithText against a table of starting states, one test instance per
 * entry. Each Replacement builds what exists in a fresh folder, names the file to replace, and
 * states what must hold afterwards: whether the call succeeds, which file holds the content, that
 * file's permission bits and the complete list of entries in the folder. The single test can lower
 * the process's file size limit around the call to act as a full disk, then compares content,
 * permissions, listing and FileReplacer::isReadOnly with the case. A failed replacement must leave
 * the old text in place and no extra entry behind.
 */
#include "framework/FileReplacer.h"
#include "tests/framework/ScopedFileSizeLimit.h"
#include "tests/framework/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace vk::pluginCore
{
namespace
{
// Keeps only the permission bits of the file that stat reaches by following links; nullopt when
// stat fails.
std::optional<mode_t> permissionsOf (const juce::File& file)
{
    struct stat info = {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return info.st_mode & 07777;
}

// Walks the folder recursively without following links, so a link is listed as itself and a
// leftover temporary file at any depth appears; the case-sensitive sort lets the result be
// compared with the sorted lists in the table.
juce::StringArray everythingIn (const juce::File& folder)
{
    juce::StringArray names; // hidden ones included: that is where temporary files go
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

// One starting state and the outcome expected from replacing its file.
struct Replacement
{
    // Used as the test instance's name, so it must be unique and usable as an identifier.
    const char* name;
    /** Makes what is there before (in folder) and returns the file to replace. */
    std::function<juce::File (const juce::File& folder)> before;
    bool replaced;
    const char* fileWritten;                  ///< relative to folder: where the new content goes (replaced) or what stays
    std::optional<mode_t> permissionsAfter;   ///< of fileWritten
    juce::StringArray everythingAfter;        ///< every entry of folder afterwards
    // In the full-disk case this is 400 bytes, far below the 2400 bytes written, so the write must
    // fail partway through.
    std::optional<rlim_t> fileSizeLimit = {}; ///< bytes the process may write into one file, as a full disk

    // Makes gtest print only the case's name for a failing parameter.
    friend void PrintTo (const Replacement& c, std::ostream* os) { *os << c.name; }
};

// Every file that exists before a call holds this text; a refused or failed replacement must leave
// exactly this.
const juce::String oldText ("old content");

// Makes missing parent folders first (needed for "kept/real.txt") and then sets the mode with
// chmod, so the exact bits the case names hold whatever mode the file was created with.
juce::File existing (const juce::File& folder, const char* name, mode_t permissions)
{
    const auto file = folder.getChildFile (name);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (oldText));
    EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), permissions), 0);
    return file;
}

const Replacement replacements[] = {
    { "aNewFileInAMissingFolder", [] (const juce::File& f) { return f.getChildFile ("a/b/new.txt"); }, true, "a/b/new.txt", std::nullopt, { "a", "a/b", "a/b/new.txt" } },
    { "aPrivateFileStaysPrivate", [] (const juce::File& f) { return existing (f, "private.txt", 0600); }, true, "private.txt", 0600, { "private.txt" } },
    { "aFileOthersMayReadStaysSo", [] (const juce::File& f) { return existing (f, "shared.txt", 0664); }, true, "shared.txt", 0664, { "shared.txt" } },
    { "aReadOnlyFileIsLeftAsItIs", [] (const juce::File& f) { return existing (f, "locked.txt", 0444); }, false, "locked.txt", 0444, { "locked.txt" } },
    { "aFolderIsLeftAsItIs", [] (const juce::File& f) { f.getChildFile ("dir").createDirectory(); return f.getChildFile ("dir"); }, false, "dir", std::nullopt, { "dir" } },
    { "aLinkStaysALinkAndItsFileIsReplaced", [] (const juce::File& f) {
         // The link target is relative, so it resolves from link.txt's folder to
         // folder/kept/real.txt; fileWritten points at that real file, and link.txt staying in the
         // listing shows the link was not turned into a plain file.
         existing (f, "kept/real.txt", 0640);
         juce::File::createSymbolicLink (f.getChildFile ("link.txt"), "kept/real.txt", false);
         return f.getChildFile ("link.txt");
     },
      true,
      "kept/real.txt",
      0640,
      { "kept", "kept/real.txt", "link.txt" } },
    { "aLinkToAReadOnlyFileIsLeftAsItIs", [] (const juce::File& f) {
         existing (f, "kept/real.txt", 0444);
         juce::File::createSymbolicLink (f.getChildFile ("link.txt"), "kept/real.txt", false);
         return f.getChildFile ("link.txt");
     },
      false,
      "kept/real.txt",
      0444,
      { "kept", "kept/real.txt", "link.txt" } },
    { "aLinkIntoAMissingFolderMakesNothing", [] (const juce::File& f) {
         // The link's target folder does not exist; the expected listing holds only link.txt, so
         // no "gone" folder may be created.
         juce::File::createSymbolicLink (f.getChildFile ("link.txt"), "gone/real.txt", false);
         return f.getChildFile ("link.txt");
     },
      false,
      "link.txt",
      std::nullopt,
      { "link.txt" } },
    { "aFileCutShortByAFullDiskIsNotUsed", [] (const juce::File& f) { return existing (f, "full.txt", 0644); }, false, "full.txt", 0644, { "full.txt" }, 400 },
};

class FileReplacerTest : public testing::TestWithParam<Replacement>
{
};
} // namespace

TEST_P (FileReplacerTest, ReplacesWholeOrLeavesEverythingAsItWas)
{
    const auto& c = GetParam();
    const auto folder = test::createFreshTestFolder ("replacer-" + juce::String (c.name));
    const auto file = c.before (folder);
    // 12 characters times 200 gives 2400 bytes.
    const auto newText = juce::String::repeatedString ("new content ", 200); // 2400 bytes

    auto result = juce::Result::ok();
    {
        // The limit lives only inside this block, so it covers the call and is lifted before any
        // checks read files; if it cannot be applied the test stops, since the write would then
        // not be cut short.
        std::optional<test::ScopedFileSizeLimit> limit;
        if (c.fileSizeLimit.has_value())
        {
            limit.emplace (*c.fileSizeLimit);
            ASSERT_TRUE (limit->applied);
        }
        result = FileReplacer::replaceWithText (file, newText);
    }

    EXPECT_EQ (result.wasOk(), c.replaced) << result.getErrorMessage();
    const auto written = folder.getChildFile (c.fileWritten);
    // When nothing is replaced and the entry is not a file (a folder or a dangling link) there is
    // no content to compare.
    if (c.replaced)
    {
        EXPECT_EQ (written.loadFileAsString(), newText);
    }
    else if (written.existsAsFile())
    {
        EXPECT_EQ (written.loadFileAsString(), oldText);
    }

    if (c.permissionsAfter.has_value())
    {
        EXPECT_EQ (permissionsOf (written), c.permissionsAfter);
    }
    EXPECT_EQ (everythingIn (folder), c.everythingAfter) << "nothing else made, no temporary file left";
    // True only for the two 0444 cases; the folder case also refuses but has no expected
    // permissions, so false is expected there, and in the link case the call on link.txt must
    // judge the file it leads to.
    EXPECT_EQ (FileReplacer::isReadOnly (file), ! c.replaced && c.permissionsAfter == std::optional<mode_t> (0444));

    // Gives the written file owner write permission back once the checks are done.
    if (written.existsAsFile())
        ::chmod (written.getFullPathName().toRawUTF8(), 0644);
}

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P (, FileReplacerTest, testing::ValuesIn (replacements),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace vk::pluginCore
