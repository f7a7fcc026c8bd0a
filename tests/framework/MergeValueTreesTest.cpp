/*
 * Checks mergeValueTrees, which makes a target tree match a source while keeping the target's own
 * type and its existing child objects. The tests assert several rules. The first target child of
 * each source type is updated in place. Surplus target children are removed. Further source
 * children arrive as copies, and brand-new types are appended in ascending type-name order.
 * Listeners and an undo manager see the changes. An invalid source or target is an edge case with
 * its own rule.
 */
#include "framework/MergeValueTrees.h"

#include <gtest/gtest.h>

namespace vk::pluginCore
{
namespace
{
// Builds a tree with the given properties and appends the very child objects passed in, with no
// undo manager, so tests can later compare them by identity.
juce::ValueTree tree (const juce::String& type, std::initializer_list<std::pair<const char*, juce::var>> properties = {},
                      std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree t { juce::Identifier (type) };
    for (auto& [name, value] : properties)
        t.setProperty (name, value, nullptr);
    for (auto& child : children)
        t.appendChild (child, nullptr);
    return t;
}

// Joins the child types in order, so one string such as "Z,a,b" checks both which children are
// left and their order.
juce::String typesOf (const juce::ValueTree& t)
{
    juce::StringArray types;
    for (const auto& child : t)
        types.add (child.getType().toString());
    return types.joinIntoString (",");
}
} // namespace

// Target holds A, B, A and source one A. Only the first A remains. It takes x=1 and loses "stale",
// which shows that properties are replaced, not added to.
TEST (MergeValueTrees, FirstChildOfATypeIsMergedInPlaceAndSurplusChildrenGo)
{
    auto source = tree ("Root", {}, { tree ("A", { { "x", 1 } }) });
    auto firstA = tree ("A", { { "x", 0 }, { "stale", "yes" } });
    auto target = tree ("Root", {}, { firstA, tree ("B"), tree ("A") });

    mergeValueTrees (source, target, nullptr);

    ASSERT_EQ (target.getNumChildren(), 1);
    // ValueTree == compares the shared object, not its contents.
    EXPECT_EQ (target.getChild (0), firstA) << "the live object survives";
    EXPECT_EQ ((int) firstA.getProperty ("x"), 1);
    EXPECT_FALSE (firstA.hasProperty ("stale"));
}

// Source has two X children but target only one. The first is merged into liveX and the second
// must be added.
TEST (MergeValueTrees, FurtherSourceChildrenAreAppendedAsCopies)
{
    auto secondX = tree ("X", { { "n", 2 } });
    auto source = tree ("Root", {}, { tree ("X", { { "n", 1 } }), secondX });
    auto liveX = tree ("X", { { "n", 0 } });
    auto target = tree ("Root", {}, { liveX });

    mergeValueTrees (source, target, nullptr);

    ASSERT_EQ (target.getNumChildren(), 2);
    EXPECT_EQ (target.getChild (0), liveX);
    EXPECT_EQ ((int) liveX.getProperty ("n"), 1);
    // Identity and equivalence are checked separately: a different object holding the same
    // contents.
    EXPECT_NE (target.getChild (1), secondX) << "a copy, not the source's object";
    EXPECT_TRUE (target.getChild (1).isEquivalentTo (secondX));
}

// Z already exists and stays first. The new types a and b follow, sorted with 'Z' (0x5A) before
// 'a' (0x61). Nested children such as "deep" come along with them.
TEST (MergeValueTrees, NewTypesAreAppendedInTypeNameOrderAndTargetTypeIsKept)
{
    auto source = tree ("Source", { { "p", "q" } }, { tree ("b"), tree ("Z"), tree ("a", {}, { tree ("deep", { { "d", 3 } }) }) });
    auto target = tree ("Target", { { "old", 1 } }, { tree ("Z") });

    mergeValueTrees (source, target, nullptr);

    EXPECT_EQ (target.getType().toString(), "Target");
    EXPECT_EQ (typesOf (target), "Z,a,b") << "case-sensitive ascending order: Z < a < b";
    EXPECT_EQ (target.getProperty ("p").toString(), "q");
    EXPECT_FALSE (target.hasProperty ("old"));
    EXPECT_EQ ((int) target.getChildWithName ("a").getChildWithName ("deep").getProperty ("d"), 3);
}

// An invalid source clears every property and child. Merging into an invalid tree leaves it
// invalid rather than creating one.
TEST (MergeValueTrees, InvalidSourceEmptiesTargetAndInvalidTargetIsLeftAlone)
{
    auto target = tree ("T", { { "x", 1 } }, { tree ("A") });
    mergeValueTrees (juce::ValueTree(), target, nullptr);
    EXPECT_EQ (target.getNumProperties(), 0);
    EXPECT_EQ (target.getNumChildren(), 0);

    juce::ValueTree invalid;
    mergeValueTrees (tree ("S", { { "x", 1 } }, { tree ("A") }), invalid, nullptr);
    EXPECT_FALSE (invalid.isValid());
}

TEST (MergeValueTrees, ListenersOnLiveChildrenHearTheChange)
{
    // Counts property-change callbacks on the live child, which only fire if the merge sets values
    // on that existing object.
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } counter;

    auto live = tree ("UIVIEW", { { "CLEAN_VIEW_MODE", false } });
    auto target = tree ("Settings", {}, { live });
    live.addListener (&counter);

    mergeValueTrees (tree ("Settings", {}, { tree ("UIVIEW", { { "CLEAN_VIEW_MODE", true } }) }), target, nullptr);

    EXPECT_TRUE ((bool) live.getProperty ("CLEAN_VIEW_MODE"));
    EXPECT_GE (counter.changes, 1);
    live.removeListener (&counter);
}

TEST (MergeValueTrees, UndoManagerRecordsTheMerge)
{
    juce::UndoManager undo;
    auto target = tree ("T", { { "x", 1 } }, { tree ("A") });
    // A deep copy taken before the merge, so undo can be checked against the old contents.
    const auto before = target.createCopy();

    undo.beginNewTransaction();
    mergeValueTrees (tree ("T", { { "x", 2 } }, { tree ("B") }), target, &undo);
    ASSERT_FALSE (target.isEquivalentTo (before));

    undo.undo();
    EXPECT_TRUE (target.isEquivalentTo (before));
}
} // namespace vk::pluginCore
