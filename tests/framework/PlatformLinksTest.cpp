/*
 * Checks PlatformLinks::getWriteTarget, which follows a chain of symbolic links to the file a
 * write would replace. Relative link targets are resolved the way the system does it. An empty
 * File is returned when the chain ends in a missing folder, loops, points at "..", or is longer
 * than forty links. Each case builds its links in a fresh folder that holds elsewhere/deep and
 * elsewhere/t.txt.
 */
#include "framework/platform/PlatformLinks.h"
#include "tests/framework/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace vk::pluginCore
{
namespace
{
/** A link at base/name leading to target, written as given (relative or absolute). */
void link (const juce::File& base, const juce::String& name, const juce::String& target)
{
    // The target is stored exactly as given, so a relative one is read from the link's own folder.
    ASSERT_TRUE (juce::File::createSymbolicLink (base.getChildFile (name), target, false)) << name;
}

struct WriteTargetCase
{
    const char* name;
    std::function<void (const juce::File& base)> build;
    const char* written;  // below base
    const char* replaced; // below base; null: nothing may be written
};

class WriteTarget : public testing::TestWithParam<WriteTargetCase>
{
};

TEST_P (WriteTarget, IsTheEndOfTheChainOfLinks)
{
    const auto base = test::createFreshTestFolder (juce::String ("links-") + GetParam().name);
    base.getChildFile ("elsewhere/deep").createDirectory();
    base.getChildFile ("elsewhere/t.txt").replaceWithText ("target");
    GetParam().build (base);

    // A null entry in the case expects the default, empty juce::File.
    const auto expected = GetParam().replaced != nullptr ? base.getChildFile (GetParam().replaced) : juce::File();
    EXPECT_EQ (PlatformLinks::getWriteTarget (base.getChildFile (GetParam().written)), expected);
}

const WriteTargetCase writeTargetCases[] = {
    { "plainFile", [] (const juce::File&) {}, "elsewhere/t.txt", "elsewhere/t.txt" },
    { "missingPlainFile", [] (const juce::File&) {}, "new/file.txt", "new/file.txt" },
    { "absoluteLink", [] (const juce::File& b) { link (b, "l", b.getChildFile ("elsewhere/t.txt").getFullPathName()); }, "l", "elsewhere/t.txt" },
    { "relativeChain", [] (const juce::File& b) {
         link (b, "l1", "l2");
         link (b, "l2", "elsewhere/t.txt");
     },
      "l1", "elsewhere/t.txt" },
    // The system takes "inner/.." as the folder above where inner leads, not as base.
    { "dotDotAfterALinkedFolder", [] (const juce::File& b) {
         // inner leads to elsewhere/deep, so inner/.. is elsewhere and the chain ends at
         // elsewhere/t.txt.
         link (b, "inner", "elsewhere/deep");
         link (b, "l", "inner/../t.txt");
     },
      "l", "elsewhere/t.txt" },
    { "linkWhoseFileIsGone", [] (const juce::File& b) { link (b, "l", "elsewhere/gone.txt"); }, "l", "elsewhere/gone.txt" },
    { "linkIntoAMissingFolder", [] (const juce::File& b) { link (b, "l", "unmounted/drive/x.txt"); }, "l", nullptr },
    { "linkToItself", [] (const juce::File& b) { link (b, "l", "l"); }, "l", nullptr },
    { "twoLinksInALoop", [] (const juce::File& b) {
         link (b, "l1", "l2");
         link (b, "l2", "l1");
     },
      "l1", nullptr },
    { "linkToDotDot", [] (const juce::File& b) { link (b, "l", ".."); }, "l", nullptr },
    { "fortyLinks", [] (const juce::File& b) {
         // Links l1 to l39 each point to the next, and l40 points at the file: forty links, which
         // are still followed.
         for (int i = 1; i < 40; ++i)
             link (b, "l" + juce::String (i), "l" + juce::String (i + 1));
         link (b, "l40", "elsewhere/t.txt");
     },
      "l1", "elsewhere/t.txt" },
    { "fortyOneLinks", [] (const juce::File& b) {
         // The same chain with one more link, l1 to l41, is refused.
         for (int i = 1; i < 41; ++i)
             link (b, "l" + juce::String (i), "l" + juce::String (i + 1));
         link (b, "l41", "elsewhere/t.txt");
     },
      "l1", nullptr },
};

INSTANTIATE_TEST_SUITE_P (, WriteTarget, testing::ValuesIn (writeTargetCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
} // namespace vk::pluginCore
