/*
 * Tests how the processor saves and restores its state, both as the host blob (magic, length,
 * single-line XML, zero byte) and as a preset element. The PluginState fixture builds a source
 * whose state differs from the defaults everywhere, plus an untouched target. Tests move state
 * between them and inspect the result through saved blobs, trees, locks and the presets manager.
 * Further groups cover which last-preset paths are accepted, how hand-made and randomly damaged
 * blobs either apply whole or change nothing, and how parts written by a newer version are carried
 * through unchanged. The last group checks that state calls under the LV2 wrapper hold the message
 * thread.
 */
#include "framework/PresetLocation.h"
#include "tests/framework/StateTestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <thread>

namespace vk::pluginCore
{
using test::StateTestProcessor;

namespace
{
juce::String blobText (const juce::MemoryBlock& blob)
{
    // The length field sits at byte 4, little-endian, and the text starts at byte 8. The trailing
    // zero lies outside the counted length: a 120-byte text makes a 129-byte blob whose field
    // reads 120.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, length);
}

/** A blob in the host-state layout around any text, with an optional false length field. */
juce::MemoryBlock makeBlob (const juce::String& text, std::optional<juce::uint32> lengthField = {},
                            juce::uint32 magic = 0x21324356)
{
    // writeInt stores little-endian, matching blobText. The default length is the UTF-8 byte
    // count, not the character count, so non-ASCII text still gets a true field.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    const auto utf8 = text.toStdString();
    out.writeInt ((int) lengthField.value_or ((juce::uint32) utf8.size()));
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Everything a restore can change, as the processor itself reports it. */
struct Snapshot
{
    // Captures the saved bytes, the pending reset, the locks, the current preset file and the
    // dirty mark. Equal snapshots before and after mean the restore changed nothing.
    explicit Snapshot (StateTestProcessor& p)
        : state (p.saveState()), resetPending (p.resetPending.load()), locks (p.lockedParams),
          currentPreset (p.presetsManager.getCurrentPresetFile()), dirty (p.presetsManager.isDirty())
    {
    }

    bool operator== (const Snapshot& other) const
    {
        return state == other.state && resetPending == other.resetPending && locks == other.locks
               && currentPreset == other.currentPreset && dirty == other.dirty;
    }

    juce::MemoryBlock state;
    bool resetPending;
    juce::StringArray locks;
    juce::File currentPreset;
    bool dirty;
};

/** A fixture with a "source" processor whose state differs from the defaults everywhere. */
class PluginState : public ::testing::Test
{
protected:
    // "freeze" and "ruler" are both set here and then locked below. The UIVIEW properties and the
    // note and child in dataTree make Settings and Data non-empty, so both are written.
    PluginState()
    {
        source.setParameter ("floor", -60.0f);
        source.setParameter ("speed", 33.3f);
        source.setParameter ("freeze", 1.0f);
        source.setParameter ("ruler", 0.0f);
        source.setParameter ("fftSize", 5.0f);
        source.setParameter ("colourMap", 42.0f);
        source.editorWidth = 800;
        source.editorHeight = 600;
        source.settingsTree.getChildWithName ("UIVIEW").setProperty ("CLEAN_VIEW_MODE", true, nullptr);
        source.settingsTree.getChildWithName ("UIVIEW").setProperty ("NORMAL_BOUNDS", "0 0 800 600", nullptr);
        source.dataTree.setProperty ("note", "kept with presets", nullptr);
        source.dataTree.appendChild (juce::ValueTree ("Item"), nullptr);

        // The file is created on disk inside a subfolder of the user presets, so the state names a
        // real preset at "sub/My.vkpreset".
        presetFile = juce::File (folders.userPresetsFolder).getChildFile ("sub").getChildFile ("My.vkpreset");
        presetFile.create();
        source.presetsManager.setCurrentPresetFile (presetFile);
        source.presetsManager.setDirty (true);
        // These locks are written as "freeze;ruler" in the lockedParams attribute.
        source.lockedParams = juce::StringArray { "freeze", "ruler" };
    }

    // Members are initialised in declaration order, so folders exists before both processors are
    // constructed from it.
    PresetsFolders folders = test::makeTestPresetsFolders();
    StateTestProcessor source { folders };
    StateTestProcessor target { folders };
    juce::File presetFile;
};
} // namespace

// A size above 9 guarantees at least one text byte, since the fixed overhead is 4 magic bytes, 4
// length bytes and the zero. The first four bytes are checked both as text and as the
// little-endian magic. The single-line text has the XML declaration and the root element separated
// by a space.
TEST_F (PluginState, BlobHasMagicLengthSingleLineTextAndTrailingZero)
{
    const auto blob = source.saveState();
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = blobText (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Nure version=\"1.1.0\""));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
}

// A host state has exactly four attributes, with version first. Its children appear in the order
// PARAMS, Settings, Data, lastPreset. lastPreset names the folder by root and gives a relative
// path with forward slashes.
TEST_F (PluginState, HostStateElementHasTheDocumentedParts)
{
    auto xml = juce::parseXML (blobText (source.saveState()));
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "Nure");
    ASSERT_EQ (xml->getNumAttributes(), 4);
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getIntAttribute ("pluginEditorWidth"), 800);
    EXPECT_EQ (xml->getIntAttribute ("pluginEditorHeight"), 600);
    EXPECT_EQ (xml->getStringAttribute ("lockedParams"), "freeze;ruler");

    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (children.joinIntoString (","), "PARAMS,Settings,Data,lastPreset");

    auto* lastPreset = xml->getChildByName ("lastPreset");
    EXPECT_EQ (lastPreset->getStringAttribute ("root"), "USER");
    EXPECT_EQ (lastPreset->getStringAttribute ("path"), "sub/My.vkpreset");
    EXPECT_EQ (lastPreset->getStringAttribute ("dirty"), "1");

    // A preset carries neither the editor size, the settings, the locks nor the last preset.
    auto preset = source.createStateXml (false);
    // A preset keeps only the version attribute and the PARAMS and Data children.
    EXPECT_EQ (preset->getNumAttributes(), 1);
    EXPECT_EQ (preset->getNumChildElements(), 2);
    EXPECT_NE (preset->getChildByName ("PARAMS"), nullptr);
    EXPECT_NE (preset->getChildByName ("Data"), nullptr);
}

// A fresh target has no current preset, an empty data tree and editorWidth -1, so none of those
// parts is written. Its default locks are just "freeze".
TEST_F (PluginState, NoCurrentPresetWritesNoLastPresetAndEmptyDataWritesNoData)
{
    auto xml = juce::parseXML (blobText (target.saveState()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("lastPreset"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Data"), nullptr);
    EXPECT_FALSE (xml->hasAttribute ("pluginEditorWidth"));
    EXPECT_EQ (xml->getStringAttribute ("lockedParams"), "freeze");
}

// The locks are cleared because a locked parameter keeps the target's own value over the state's,
// which would make the second blob differ.
TEST_F (PluginState, SaveRestoreSaveIsByteEqual)
{
    const auto first = source.saveState();
    target.lockedParams.clear(); // so that the locked values come from the state too
    target.restoreState (first);
    const auto second = target.saveState();

    EXPECT_EQ (first, second) << blobText (first) << "\n"
                              << blobText (second);
}

TEST_F (PluginState, RestoreBringsBackEverythingAndResetsOnce)
{
    target.lockedParams.clear();
    target.restoreState (source.saveState());

    EXPECT_FLOAT_EQ (target.getParameter ("floor"), -60.0f);
    // 33.3 has no exact float form, so a tolerance is used.
    EXPECT_NEAR (target.getParameter ("speed"), 33.3f, 1.0e-4f);
    EXPECT_FLOAT_EQ (target.getParameter ("freeze"), 1.0f);
    EXPECT_FLOAT_EQ (target.getParameter ("fftSize"), 5.0f);
    EXPECT_FLOAT_EQ (target.getParameter ("colourMap"), 42.0f);
    EXPECT_EQ (target.editorWidth, 800);
    EXPECT_EQ (target.editorHeight, 600);
    EXPECT_TRUE (target.settingsTree.isEquivalentTo (source.settingsTree));
    EXPECT_TRUE (target.dataTree.isEquivalentTo (source.dataTree));
    EXPECT_EQ (target.lockedParams, (juce::StringArray { "freeze", "ruler" }));
    EXPECT_EQ (target.presetsManager.getCurrentPresetFile(), presetFile);
    EXPECT_TRUE (target.presetsManager.isDirty());

    // The restore itself does not reset; the first block after it resets once, and the second
    // block does not.
    EXPECT_EQ (target.resetCount.load(), 0);
    target.runOneBlock();
    target.runOneBlock();
    EXPECT_EQ (target.resetCount.load(), 1);
}

// The restore writes into the existing UIVIEW node instead of replacing it. ValueTree == compares
// node identity, and the CachedValue bound to that node sees the restored value.
TEST_F (PluginState, RestoreKeepsLiveSettingsObjects)
{
    auto liveView = target.settingsTree.getChildWithName ("UIVIEW");
    juce::CachedValue<bool> cleanView (liveView, "CLEAN_VIEW_MODE", nullptr, false);

    target.restoreState (source.saveState());

    EXPECT_EQ (target.settingsTree.getChildWithName ("UIVIEW"), liveView);
    EXPECT_TRUE (cleanView.get());
}

// The target's default locks include "freeze". The state's 0 is therefore refused and 1 kept,
// while the host is still told of a gesture begin and end for freeze's index.
TEST_F (PluginState, LockedFreezeSurvivesARestoreAndTheHostSeesAGesture)
{
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.add (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.add (index); }
        juce::Array<int> begun, ended;
    } host;

    source.setParameter ("freeze", 0.0f);
    const auto stateWithFreezeOff = source.saveState();

    target.setParameter ("freeze", 1.0f);
    target.addListener (&host);
    target.restoreState (stateWithFreezeOff);
    target.removeListener (&host);

    EXPECT_FLOAT_EQ (target.getParameter ("freeze"), 1.0f);
    const int freezeIndex = target.apvts.getParameter ("freeze")->getParameterIndex();
    EXPECT_TRUE (host.begun.contains (freezeIndex));
    EXPECT_TRUE (host.ended.contains (freezeIndex));

    // The restored list applies from then on: "ruler" is now locked too.
    target.setParameter ("ruler", 1.0f);
    target.restoreState (stateWithFreezeOff);
    EXPECT_FLOAT_EQ (target.getParameter ("ruler"), 1.0f);
}

// An empty locked list in the state empties the locks rather than keeping the target's own.
TEST_F (PluginState, EmptyLockedListInTheStateClearsTheLocks)
{
    source.lockedParams.clear();
    target.restoreState (source.saveState());
    EXPECT_TRUE (target.lockedParams.isEmpty());

    auto xml = juce::parseXML (blobText (source.saveState()));
    xml->removeAttribute ("lockedParams");
    // The list is split on ';' with empty pieces kept, so "a;;b;" gives four entries, two of them
    // empty.
    xml->setAttribute ("lockedParams", "a;;b;");
    juce::MemoryBlock blob;
    // copyXmlToBinary writes the same magic-length-text layout the processor reads, so an edited
    // element can be fed back as a host blob.
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    target.restoreState (blob);
    EXPECT_EQ (target.lockedParams, (juce::StringArray { "a", "", "b", "" }));
}

TEST_F (PluginState, DirtyMarkComesFromTheStateOrFromTheRestoredParameters)
{
    source.presetsManager.setDirty (false);
    target.restoreState (source.saveState());
    EXPECT_FALSE (target.presetsManager.isDirty()) << "dirty=\"0\" wins over the parameter changes";

    // Without a "dirty" attribute the parameter changes of the restore set the mark.
    auto xml = juce::parseXML (blobText (source.saveState()));
    xml->getChildByName ("lastPreset")->removeAttribute ("dirty");
    // After the first restore the target's floor is -60. Setting -10 guarantees the second restore
    // actually changes a parameter.
    xml->getChildByName ("PARAMS")->getChildByAttribute ("id", "floor")->setAttribute ("value", "-10");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    target.restoreState (blob);
    EXPECT_TRUE (target.presetsManager.isDirty());
}

// With false, the editor size and Settings in the element are ignored, and a missing Data child
// leaves the data tree untouched. With true, an absent width resets editorWidth to -1 rather than
// keeping 1234.
TEST_F (PluginState, PresetElementIgnoresSettingsAndEditorSizeAndMissingDataKeepsData)
{
    target.editorWidth = 1234;
    target.dataTree.setProperty ("mine", 1, nullptr);
    auto element = source.createStateXml (true);
    element->deleteAllChildElementsWithTagName ("Data");

    target.setStateFromXml (*element, false);

    EXPECT_EQ (target.editorWidth, 1234);
    EXPECT_FALSE ((bool) target.settingsTree.getChildWithName ("UIVIEW").getProperty ("CLEAN_VIEW_MODE"));
    EXPECT_TRUE (target.dataTree.hasProperty ("mine"));
    EXPECT_FLOAT_EQ (target.getParameter ("floor"), -60.0f);

    element->removeAttribute ("pluginEditorWidth");
    target.setStateFromXml (*element, true);
    EXPECT_EQ (target.editorWidth, -1);
}

TEST_F (PluginState, InfoXmlNamesCompanyAndVersion)
{
    std::unique_ptr<juce::XmlElement> info (source.createInfoXml());
    EXPECT_EQ (info->getTagName(), "Nure");
    EXPECT_EQ (info->getStringAttribute ("company"), "Vaskor");
    EXPECT_EQ (info->getStringAttribute ("version"), "1.1.0");
}

//==============================================================================
// The preset named in a host state must lie inside one of the preset folders.
struct LastPresetCase
{
    // root picks the preset folder, and null means the attribute is left out. path is taken as
    // text relative to that folder.
    const char* root;
    const char* path;
    const char* expectedBelowFolders; // null: the current preset is left as it was

    // gtest prints the parameter through this in failure messages, showing the root and the quoted
    // path.
    friend void PrintTo (const LastPresetCase& c, std::ostream* os)
    {
        *os << (c.root != nullptr ? c.root : "(no root)") << " \"" << c.path << "\"";
    }
};

class LastPresetPaths : public PluginState, public ::testing::WithParamInterface<LastPresetCase>
{
};

TEST_P (LastPresetPaths, OnlyFilesInsideThePresetFoldersBecomeCurrent)
{
    const auto& c = GetParam();
    // The current preset starts as a factory file, so a rejected path shows up as this file being
    // kept.
    const auto before = juce::File (folders.factoryPresetsFolder).getChildFile ("Before.vkpreset");
    target.presetsManager.setCurrentPresetFile (before);

    // Files that the state may name, inside the preset folders: only a preset file may become
    // current, since "Save" writes over it.
    const auto base = juce::File (folders.userPresetsFolder).getParentDirectory();
    // These files exist, so their rejection comes from their kind (wrong extension, a folder) and
    // not from being missing. File::create also creates the parent folders.
    for (const auto* existing : { "user/notes.txt", "user/sub/My.vkpreset.bak", "designer/d/e/B.vkpreset" })
        ASSERT_TRUE (base.getChildFile (existing).create().wasOk()) << existing;

    auto xml = juce::parseXML (blobText (source.saveState()));
    auto* lastPreset = xml->getChildByName ("lastPreset");
    // The root is removed first and set only when the case has one, which covers a state with no
    // root at all.
    lastPreset->removeAttribute ("root");
    if (c.root != nullptr)
        lastPreset->setAttribute ("root", c.root);
    lastPreset->setAttribute ("path", c.path);
    // The clean mark makes the dirty flag show whether the named file was accepted.
    lastPreset->setAttribute ("dirty", "0");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    target.restoreState (blob);

    const auto expected = c.expectedBelowFolders != nullptr ? base.getChildFile (c.expectedBelowFolders) : before;
    EXPECT_EQ (target.presetsManager.getCurrentPresetFile(), expected);
    EXPECT_FLOAT_EQ (target.getParameter ("floor"), -60.0f) << "the rest of the state still applies";

    // The state's clean mark belongs to its own preset; the one kept in its place now holds
    // other values, and "Save" must not pass them off as its own.
    EXPECT_EQ (target.presetsManager.isDirty(), c.expectedBelowFolders == nullptr);
}

// Accepted: relative paths under USER, FACTORY and DESIGNER, including a backslash path read as
// "sub/Win.vkpreset" and an upper-case extension. Rejected: paths leaving the folder through "..",
// absolute or home paths, empty and "..", a lower-case or unknown root, no root, non-preset files,
// and a folder.
INSTANTIATE_TEST_SUITE_P (, LastPresetPaths, ::testing::Values (LastPresetCase { "USER", "sub/My.vkpreset", "user/sub/My.vkpreset" }, LastPresetCase { "FACTORY", "A.vkpreset", "factory/A.vkpreset" }, LastPresetCase { "DESIGNER", "d/e/B.vkpreset", "designer/d/e/B.vkpreset" }, LastPresetCase { "USER", "sub\\Win.vkpreset", "user/sub/Win.vkpreset" }, LastPresetCase { "USER", "../../../../etc/passwd", nullptr }, LastPresetCase { "USER", "sub/../../factory/A.vkpreset", nullptr }, LastPresetCase { "USER", "/etc/passwd", nullptr }, LastPresetCase { "USER", "~/.bashrc", nullptr }, LastPresetCase { "USER", "", nullptr }, LastPresetCase { "USER", "..", nullptr }, LastPresetCase { "user", "A.vkpreset", nullptr }, LastPresetCase { "ELSEWHERE", "A.vkpreset", nullptr }, LastPresetCase { nullptr, "A.vkpreset", nullptr }, LastPresetCase { "USER", "notes.txt", nullptr }, LastPresetCase { "USER", "sub/My.vkpreset.bak", nullptr }, LastPresetCase { "DESIGNER", "d", nullptr }, LastPresetCase { "FACTORY", "Shout.VKPRESET", "factory/Shout.VKPRESET" }));

//==============================================================================
// Bad host data: each blob either applies in full or changes nothing at all.
enum class Outcome
{
    ignored,
    applied
};

// make builds the damaged blob from a valid one; outcome says whether it must apply in full or
// leave the target untouched.
struct BadBlobCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& valid)> make;
    Outcome outcome;
};

// The text is edited and then rewrapped with a matching length field. The EXPECT fails the case if
// from no longer occurs, instead of silently passing an unchanged valid blob.
juce::MemoryBlock editedText (const juce::MemoryBlock& valid, const juce::String& from, const juce::String& to)
{
    auto text = blobText (valid);
    EXPECT_TRUE (text.contains (from)) << from;
    return makeBlob (text.replace (from, to));
}

// Header-only, wrongly framed, unparseable and foreign blobs are ignored, and so are this
// version's parameters with a non-finite, non-numeric, hex or missing value. A length field larger
// than the blob still applies. Unknown parameters, out-of-range values and wrongly typed
// non-parameter attributes also apply.
const BadBlobCase badBlobCases[] = {
    { "empty", [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); }, Outcome::ignored },
    { "eightBytes", [] (const juce::MemoryBlock& v) { return juce::MemoryBlock (v.getData(), 8); }, Outcome::ignored },
    { "nineBytesOfHeaderAndZero", [] (const juce::MemoryBlock& v) { auto b = juce::MemoryBlock (v.getData(), 9); b[8] = 0; return b; }, Outcome::ignored },
    { "wrongMagic", [] (const juce::MemoryBlock& v) { return makeBlob (blobText (v), {}, 0x21324357); }, Outcome::ignored },
    { "zeroLength", [] (const juce::MemoryBlock& v) { return makeBlob (blobText (v), 0u); }, Outcome::ignored },
    { "negativeLength", [] (const juce::MemoryBlock& v) { return makeBlob (blobText (v), 0xfffffff0u); }, Outcome::ignored },
    { "lengthLargerThanBlob", [] (const juce::MemoryBlock& v) { return makeBlob (blobText (v), (juce::uint32) v.getSize() * 4); }, Outcome::applied },
    { "lengthSmallerThanBlob", [] (const juce::MemoryBlock& v) { return makeBlob (blobText (v), (juce::uint32) v.getSize() / 2); }, Outcome::ignored },
    { "truncatedBlob", [] (const juce::MemoryBlock& v) { return juce::MemoryBlock (v.getData(), v.getSize() - 40); }, Outcome::ignored },
    { "notXml", [] (const juce::MemoryBlock&) { return makeBlob ("this is not a state"); }, Outcome::ignored },
    { "anotherPlugin", [] (const juce::MemoryBlock& v) { return makeBlob (blobText (v).replace ("<Nure ", "<Other ").replace ("</Nure>", "</Other>")); }, Outcome::ignored },
    { "noParams", [] (const juce::MemoryBlock& v) { return editedText (editedText (v, "<PARAMS>", "<PARAMZ>"), "</PARAMS>", "</PARAMZ>"); }, Outcome::ignored },
    { "nanValue", [] (const juce::MemoryBlock& v) { return editedText (v, "value=\"-60.0\"", "value=\"nan\""); }, Outcome::ignored },
    { "infiniteValue", [] (const juce::MemoryBlock& v) { return editedText (v, "value=\"-60.0\"", "value=\"1e999\""); }, Outcome::ignored },
    { "textValue", [] (const juce::MemoryBlock& v) { return editedText (v, "value=\"-60.0\"", "value=\"loud\""); }, Outcome::ignored },
    { "hexValue", [] (const juce::MemoryBlock& v) { return editedText (v, "value=\"-60.0\"", "value=\"0x10\""); }, Outcome::ignored },
    { "missingValue", [] (const juce::MemoryBlock& v) { return editedText (v, "value=\"-60.0\"", "valu=\"-60.0\""); }, Outcome::ignored },
    { "deepNesting", [] (const juce::MemoryBlock& v) {
         // 200000 nested elements inside Settings must be refused, not applied.
         return editedText (v, "<Settings>", "<Settings>" + juce::String::repeatedString ("<a>", 200000));
     },
      Outcome::ignored },
    { "hugeGarbage", [] (const juce::MemoryBlock&) {
         // 48 MiB of seeded random bytes, the same on every run.
         juce::MemoryBlock b (48 * 1024 * 1024);
         juce::Random random (7);
         for (size_t i = 0; i < b.getSize(); ++i) b[i] = (char) random.nextInt (256);
         const juce::uint32 magic = 0x21324356, length = (juce::uint32) b.getSize() - 9;
         // The valid magic and a length matching the blob are written over the first eight bytes,
         // so the reader gets past the header and meets garbage text.
         b.copyFrom (&magic, 0, 4);
         b.copyFrom (&length, 4, 4);
         return b;
     },
      Outcome::ignored },
    { "unknownParameter", [] (const juce::MemoryBlock& v) { return editedText (v, "<PARAMS>", "<PARAMS><PARAM id=\"gone\" value=\"nan\"/>"); }, Outcome::applied },
    { "outOfRangeValue", [] (const juce::MemoryBlock& v) { return editedText (v, "value=\"-60.0\"", "value=\"-1000\""); }, Outcome::applied },
    { "wrongTypesElsewhere", [] (const juce::MemoryBlock& v) {
         return editedText (editedText (v, "pluginEditorWidth=\"800\"", "pluginEditorWidth=\"wide\""),
                            "CLEAN_VIEW_MODE=\"1\"", "CLEAN_VIEW_MODE=\"maybe\"");
     },
      Outcome::applied },
};

class BadHostData : public PluginState, public ::testing::WithParamInterface<BadBlobCase>
{
};

TEST_P (BadHostData, AppliesInFullOrChangesNothing)
{
    const auto valid = source.saveState();
    ASSERT_TRUE (blobText (valid).contains ("value=\"-60.0\""));

    const auto blob = GetParam().make (valid);
    // A current preset differing from the state's makes an applied restore visible through the
    // presets manager.
    target.presetsManager.setCurrentPresetFile (juce::File (folders.factoryPresetsFolder).getChildFile ("Before.vkpreset"));
    const Snapshot before (target);

    target.setStateInformation (blob.getData(), (int) blob.getSize());

    // Ignored: every snapshot field is unchanged, and the next block performs no reset. Applied: a
    // reset is pending, the locks, the preset and fftSize come from the state, and floor is -60,
    // or -140 for the out-of-range case.
    if (GetParam().outcome == Outcome::ignored)
    {
        EXPECT_TRUE (Snapshot (target) == before);
        target.runOneBlock();
        EXPECT_EQ (target.resetCount.load(), 0);
    }
    else
    {
        EXPECT_TRUE (target.resetPending.load());
        EXPECT_EQ (target.lockedParams, (juce::StringArray { "freeze", "ruler" }));
        EXPECT_EQ (target.presetsManager.getCurrentPresetFile(), presetFile);
        EXPECT_FLOAT_EQ (target.getParameter ("fftSize"), 5.0f);
        const float floor = target.getParameter ("floor");
        EXPECT_TRUE (floor == -60.0f || floor == -140.0f) << floor;
    }
}

// The case name becomes the test's name, so each name must be a valid identifier.
INSTANTIATE_TEST_SUITE_P (, BadHostData, ::testing::ValuesIn (badBlobCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A state or preset from before a parameter existed leaves that parameter as it is.
TEST_F (PluginState, MissingParameterKeepsItsCurrentValue)
{
    // The renamed entry leaves colourMap without a value in the state, so it keeps 99. The entry
    // itself, now an unknown id, is written back unchanged with 42.0.
    target.setParameter ("colourMap", 99.0f);
    target.restoreState (editedText (source.saveState(), "id=\"colourMap\"", "id=\"someOtherParameter\""));

    EXPECT_FLOAT_EQ (target.getParameter ("colourMap"), 99.0f);
    EXPECT_FLOAT_EQ (target.getParameter ("floor"), -60.0f);
    const auto saved = blobText (target.saveState());
    EXPECT_TRUE (saved.contains ("<PARAM id=\"someOtherParameter\" value=\"42.0\"/>")) << "kept for the version that knows it\n"
                                                                                       << saved;
    EXPECT_TRUE (saved.contains ("<PARAM id=\"colourMap\" value=\"99.0\"/>")) << saved;

    // The same for a preset.
    auto preset = source.createStateXml (false);
    // The preset path behaves the same: without a "speed" entry the target keeps 12.5, while floor
    // is applied.
    preset->getChildByName ("PARAMS")->removeChildElement (preset->getChildByName ("PARAMS")->getChildByAttribute ("id", "speed"), true);
    target.setParameter ("speed", 12.5f);
    target.setParameter ("floor", -1.0f);
    target.setStateFromXml (*preset, false);
    EXPECT_FLOAT_EQ (target.getParameter ("speed"), 12.5f);
    EXPECT_FLOAT_EQ (target.getParameter ("floor"), -60.0f);
}

namespace
{
/** The "PARAM" children of a saved state or preset element, in order, as single-line texts. */
juce::StringArray paramTexts (const juce::XmlElement& element)
{
    juce::StringArray texts;
    // An element without PARAMS gives an empty list.
    if (const auto* params = element.getChildByName ("PARAMS"))
        for (const auto* param : params->getChildIterator())
            texts.add (param->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    return texts;
}
} // namespace

// A project or preset saved by a newer version holds parameters this version does not have.
// They come back out exactly as they went in, after this version's own, so that the newer
// version finds its values again; the next state or preset applied decides them anew.
TEST_F (PluginState, ParametersOfANewerVersionAreSavedAgainAsTheyCame)
{
    // Two entries share the id "tilt", and one has an extra attribute and a child. The first two
    // go to the start of PARAMS, the third to the end.
    const juce::String unknown[] = { "<PARAM id=\"tilt\" value=\"3.5\"/>",
                                     "<PARAM id=\"newMode\" value=\"2\" unit=\"steps\"><Curve points=\"4\"/></PARAM>",
                                     "<PARAM id=\"tilt\" value=\"4.5\"/>" };
    const auto newer = editedText (source.saveState(), "<PARAMS>", "<PARAMS>" + unknown[0] + unknown[1]);
    const auto newerState = editedText (newer, "</PARAMS>", unknown[2] + "</PARAMS>");

    target.setParameter ("freeze", 0.0f); // locked: keeps its own value
    target.restoreState (newerState);
    EXPECT_FLOAT_EQ (target.getParameter ("floor"), -60.0f);
    EXPECT_FLOAT_EQ (target.getParameter ("freeze"), 0.0f);

    const auto saved = juce::parseXML (blobText (target.saveState()));
    ASSERT_NE (saved, nullptr);
    const auto texts = paramTexts (*saved);
    // Six own entries come first, then the three unknown ones in their original order, with both
    // "tilt" entries kept.
    ASSERT_EQ (texts.size(), 9) << texts.joinIntoString ("\n");
    for (int i = 0; i < 6; ++i)
        EXPECT_NE (target.apvts.getParameter (juce::parseXML (texts[i])->getStringAttribute ("id")), nullptr)
            << "this version's own come first: " << texts[i];
    EXPECT_EQ (texts[6], unknown[0]);
    EXPECT_EQ (texts[7], unknown[1]);
    EXPECT_EQ (texts[8], unknown[2]);

    // Again and again: a state this version wrote with them reads back to the same bytes.
    StateTestProcessor again { folders };
    again.restoreState (target.saveState());
    EXPECT_EQ (again.saveState(), target.saveState());

    // A preset keeps them the same way.
    auto preset = source.createStateXml (false);
    // Added to a preset, the unknown entry comes back as the seventh entry after the six own ones.
    preset->getChildByName ("PARAMS")->addChildElement (juce::parseXML (unknown[0]).release());
    target.setStateFromXml (*preset, false);
    const auto presetTexts = paramTexts (*target.createStateXml (false));
    EXPECT_EQ (presetTexts.size(), 7);
    EXPECT_EQ (presetTexts[6], unknown[0]);

    // A state without them leaves none behind: what was restored last decides.
    target.restoreState (source.saveState());
    EXPECT_FALSE (blobText (target.saveState()).contains ("tilt"));
}

namespace
{
juce::XmlElement* paramEntry (juce::XmlElement& state, const juce::String& id)
{
    auto* params = state.getChildByName ("PARAMS");
    // Returns null when there is no PARAMS child or no entry with that id.
    return params != nullptr ? params->getChildByAttribute ("id", id) : nullptr;
}

juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}
} // namespace

// A project or preset saved by a newer version may carry more than parameters this version
// lacks: attributes and elements anywhere in the element. They are written again as they came,
// beside this version's own parts, which hold the current values.
TEST_F (PluginState, PartsOfANewerVersionAreSavedAgainAsTheyCame)
{
    // add inserts one newer-version part, and find locates where it should reappear. addition is
    // the expected text: the whole element when it starts with "<", otherwise an attribute value
    // found quoted in that element's text.
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> add;
        const char* addition; // the addition as it must be written again, found where it went
        std::function<juce::XmlElement*(juce::XmlElement&)> find;
    };

    const Case cases[] = {
        { "an attribute of the state element", [] (juce::XmlElement& x) { x.setAttribute ("colourSpace", "p3"); }, "p3",
          [] (juce::XmlElement& x) { return x.hasAttribute ("colourSpace") ? &x : nullptr; } },
        { "an attribute of a parameter's entry", [] (juce::XmlElement& x) { paramEntry (x, "floor")->setAttribute ("smoothing", "20 ms"); },
          "20 ms", [] (juce::XmlElement& x) { return paramEntry (x, "floor"); } },
        { "an element among the parameters",
          [] (juce::XmlElement& x) {
              x.getChildByName ("PARAMS")->prependChildElement (juce::parseXML ("<Group name=\"levels\"><Member id=\"floor\"/></Group>").release());
          },
          "<Group name=\"levels\"><Member id=\"floor\"/></Group>",
          [] (juce::XmlElement& x) { return x.getChildByName ("PARAMS")->getChildByName ("Group"); } },
        { "an attribute of the parameters element", [] (juce::XmlElement& x) { x.getChildByName ("PARAMS")->setAttribute ("layout", "2"); },
          "2", [] (juce::XmlElement& x) { return x.getChildByName ("PARAMS"); } },
        { "an element of the state",
          [] (juce::XmlElement& x) { x.insertChildElement (juce::parseXML ("<Markers count=\"2\"><Marker at=\"1.5\"/></Markers>").release(), 1); },
          "<Markers count=\"2\"><Marker at=\"1.5\"/></Markers>", [] (juce::XmlElement& x) { return x.getChildByName ("Markers"); } },
    };

    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    // An element addition must match the found element's text exactly; an attribute value need
    // only appear in quotes within it.
    const auto carries = [&] (juce::XmlElement& written, const Case& c) {
        auto* found = c.find (written);
        if (found == nullptr)
            return false;
        const juce::String addition (c.addition);
        return addition.startsWith ("<") ? found->toString (format) == addition : found->toString (format).contains ("\"" + addition + "\"");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const bool hostState : { true, false })
        {
            SCOPED_TRACE (hostState ? "host state" : "preset");
            StateTestProcessor live { folders };
            // Without locks, every value comes from the applied element.
            live.lockedParams.clear();

            auto newer = hostState ? juce::parseXML (blobText (source.saveState())) : source.createStateXml (false);
            c.add (*newer);
            if (hostState)
                live.restoreState (blobOf (*newer));
            else
                live.setStateFromXml (*newer, false);
            EXPECT_FLOAT_EQ (live.getParameter ("floor"), -60.0f) << "the rest is applied";

            // This version's own parts are written with the values they have now.
            live.setParameter ("floor", -30.0f);
            live.editorWidth = 1000;
            live.lockedParams = juce::StringArray { "speed" };
            live.presetsManager.setCurrentPresetFile ({});

            auto written = hostState ? juce::parseXML (blobText (live.saveState())) : live.createStateXml (false);
            ASSERT_NE (written, nullptr);
            EXPECT_TRUE (carries (*written, c)) << written->toString (format);
            EXPECT_EQ (written->getStringAttribute ("version"), live.getVersionString (false));
            EXPECT_EQ (paramEntry (*written, "floor")->getDoubleAttribute ("value"), -30.0);
            EXPECT_EQ (written->getChildByName ("lastPreset"), nullptr);
            if (hostState)
            {
                EXPECT_EQ (written->getIntAttribute ("pluginEditorWidth"), 1000);
                EXPECT_EQ (written->getStringAttribute ("lockedParams"), "speed");
            }

            // A state or preset written with it reads back to the same.
            StateTestProcessor again { folders };
            again.lockedParams.clear();
            if (hostState)
                again.restoreState (live.saveState());
            else
                again.setStateFromXml (*written, false);
            auto writtenAgain = hostState ? juce::parseXML (blobText (again.saveState())) : again.createStateXml (false);
            EXPECT_TRUE (carries (*writtenAgain, c)) << writtenAgain->toString (format);
        }
    }
}

// A host state holds the whole instance, a preset only part of it: what a newer version added
// to a host state may be something it keeps with the instance alone (as this version keeps the
// window's size and "Settings"). So a preset written here never carries a host state's
// additions, and a preset loaded replaces only the additions of the names it carries.
TEST_F (PluginState, AdditionsOfAHostStateStayWithTheInstanceAndPresetsReplaceTheirOwn)
{
    // Additions to a host state: two attributes, plus two elements each inserted at index 1, which
    // leaves Curve before Markers.
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    auto hostState = juce::parseXML (blobText (source.saveState()));
    hostState->setAttribute ("colourSpace", "p3");
    hostState->setAttribute ("layoutOfTheInstance", "wide");
    hostState->insertChildElement (juce::parseXML ("<Markers count=\"2\"/>").release(), 1);
    hostState->insertChildElement (juce::parseXML ("<Curve points=\"3\"/>").release(), 1);
    target.restoreState (blobOf (*hostState));

    // A preset written from it carries none of the host state's additions.
    auto preset = target.createStateXml (false);
    EXPECT_FALSE (preset->hasAttribute ("colourSpace")) << preset->toString (format);
    EXPECT_EQ (preset->getChildByName ("Markers"), nullptr) << preset->toString (format);

    // The preset brings its own colourSpace and Curve. Applying it replaces only those two, and
    // layoutOfTheInstance and Markers stay as the host state set them.
    preset->setAttribute ("colourSpace", "srgb");
    preset->addChildElement (juce::parseXML ("<Curve points=\"5\"/>").release());
    target.setStateFromXml (*preset, false);

    // The child element of that tag as text; empty when there is none.
    const auto written = [&format] (const juce::XmlElement& xml, const char* tag) {
        const auto* child = xml.getChildByName (tag);
        return child != nullptr ? child->toString (format) : juce::String();
    };

    auto state = juce::parseXML (blobText (target.saveState()));
    EXPECT_EQ (state->getStringAttribute ("colourSpace"), "srgb");
    EXPECT_EQ (state->getStringAttribute ("layoutOfTheInstance"), "wide");
    EXPECT_EQ (written (*state, "Markers"), "<Markers count=\"2\"/>");
    EXPECT_EQ (written (*state, "Curve"), "<Curve points=\"5\"/>");
    // The six children are the four own parts plus Markers and Curve, each once.
    EXPECT_EQ (state->getNumChildElements(), 6) << state->toString (format); // PARAMS, Settings, Data, Markers, Curve, lastPreset

    // Additions that came from a preset are written into the next preset; those from a host state
    // are not.
    auto presetAgain = target.createStateXml (false);
    EXPECT_EQ (presetAgain->getStringAttribute ("colourSpace"), "srgb");
    EXPECT_FALSE (presetAgain->hasAttribute ("layoutOfTheInstance"));
    EXPECT_EQ (written (*presetAgain, "Markers"), "");
    EXPECT_EQ (written (*presetAgain, "Curve"), "<Curve points=\"5\"/>");

    // A host state without additions leaves none behind.
    target.restoreState (source.saveState());
    state = juce::parseXML (blobText (target.saveState()));
    // A plain host state leaves exactly the four own attributes and four own children.
    EXPECT_EQ (state->getNumAttributes(), 4) << state->toString (format);
    EXPECT_EQ (state->getNumChildElements(), 4) << state->toString (format);
}

// XML with an attribute twice is read (the first counts where an attribute is asked for, the
// last when the element becomes a tree). A damaged entry whose second "id" names one of this
// version's parameters must not become a second entry of it: the next state would hold two.
TEST_F (PluginState, AnEntryWithASecondIdMakesNoSecondEntryOfAParameter)
{
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        { "a parameter's entry with a second id", "<PARAM id=\"freeze\" value=\"1.0\"/>",
          "<PARAM id=\"freeze\" value=\"1.0\" id=\"ruler\" value=\"1.0\"/>" },
        { "a newer version's entry with a second id", "</PARAMS>", "<PARAM id=\"tilt\" value=\"3.5\" id=\"floor\"/></PARAMS>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateTestProcessor live { folders };
        live.lockedParams.clear();
        live.restoreState (editedText (source.saveState(), c.from, c.to));
        ASSERT_TRUE (live.resetPending.load());

        const auto saved = juce::parseXML (blobText (live.saveState()));
        std::map<juce::String, int> entries;
        // std::map::operator[] starts a missing id at 0, so an absent entry and a duplicated one
        // both fail the check for 1.
        for (const auto* param : saved->getChildByName ("PARAMS")->getChildWithTagNameIterator ("PARAM"))
            ++entries[param->getStringAttribute ("id")];

        for (const auto* id : { "colourMap", "fftSize", "floor", "freeze", "ruler", "speed" })
            EXPECT_EQ (entries[id], 1) << id << "\n"
                                       << saved->toString();
        EXPECT_FLOAT_EQ (live.getParameter ("floor"), -60.0f);
        // The first id decides where an attribute is looked up, so the damaged entry still sets
        // freeze to 1 and ruler is not set twice.
        EXPECT_FLOAT_EQ (live.getParameter ("freeze"), 1.0f);
    }
}

// What a host state lacks stays as it is; the rest is applied.
TEST_F (PluginState, HostStateWithoutSettingsOrDataAppliesTheRest)
{
    for (const auto* missing : { "Settings", "Data" })
    {
        StateTestProcessor live { folders };
        // live's settings and data are changed off their defaults, so a kept part is
        // distinguishable from the source's.
        live.settingsTree.getChildWithName ("UIVIEW").setProperty ("NORMAL_BOUNDS", "0 0 640 480", nullptr);
        live.dataTree.setProperty ("mine", 7, nullptr);
        const auto liveSettings = live.settingsTree.createCopy();
        const auto liveData = live.dataTree.createCopy();

        auto xml = juce::parseXML (blobText (source.saveState()));
        xml->deleteAllChildElementsWithTagName (missing);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        live.restoreState (blob);

        EXPECT_FLOAT_EQ (live.getParameter ("floor"), -60.0f) << missing;
        EXPECT_EQ (live.editorWidth, 800) << missing;
        EXPECT_TRUE (live.resetPending.load()) << missing;
        // The missing part must equal live's own copy from before; the present part must equal the
        // source's.
        EXPECT_TRUE (live.settingsTree.isEquivalentTo (juce::String (missing) == "Settings" ? liveSettings : source.settingsTree)) << missing;
        EXPECT_TRUE (live.dataTree.isEquivalentTo (juce::String (missing) == "Data" ? liveData : source.dataTree)) << missing;
    }
}

//==============================================================================
// Random damage: two processors that differ everywhere a state reaches get the same
// damaged blob. Either neither changes at all, or both take every part that the blob carries
// (a parameter, the settings, the data) alike while each keeps its own value of every part the
// blob lacks; anything else is a half-applied restore.
namespace
{
/** A saved state, part by part. */
struct StateParts
{
    // Splits a saved state for comparison. parameters maps each PARAM id to its value text.
    // settings and data are the single-line texts of those children. rest joins the remaining own
    // attributes with lastPreset, and kept is what is left once all own parts are removed. An
    // unparseable state leaves every field empty.
    explicit StateParts (const juce::MemoryBlock& state)
    {
        const auto xml = juce::parseXML (blobText (state));
        if (xml == nullptr)
            return;

        if (const auto* params = xml->getChildByName ("PARAMS"))
            for (const auto* param : params->getChildWithTagNameIterator ("PARAM"))
                parameters[param->getStringAttribute ("id")] = param->getStringAttribute ("value");

        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        const auto text = [&xml, &format] (const char* tag) {
            const auto* child = xml->getChildByName (tag);
            return child != nullptr ? child->toString (format) : juce::String();
        };

        settings = text ("Settings");
        data = text ("Data");
        // A state with width 800, no height and locks "a;b" gives "800x- locks a;b " followed by
        // the lastPreset text.
        rest = xml->getStringAttribute ("pluginEditorWidth", "-") + "x" + xml->getStringAttribute ("pluginEditorHeight", "-")
               + " locks " + xml->getStringAttribute ("lockedParams") + " " + text ("lastPreset");

        // Everything else: what a restore kept as it came.
        for (const auto* name : { "version", "pluginEditorWidth", "pluginEditorHeight", "lockedParams" })
            xml->removeAttribute (name);
        for (const auto* tag : { "Settings", "Data", "lastPreset" })
            xml->deleteAllChildElementsWithTagName (tag);
        if (auto* params = xml->getChildByName ("PARAMS"))
            for (const auto& [id, value] : parameters)
                params->removeChildElement (params->getChildByAttribute ("id", id), true);
        // What remains is whatever a restore carried over as it came, such as unknown attributes,
        // elements and parameter entries.
        kept = xml->toString (format);
    }

    std::map<juce::String, juce::String> parameters;
    juce::String settings, data, rest, kept;
};

/** Whether the parameter named id is carried by the element, as a restore looks for it. */
bool carriesParameter (const juce::XmlElement& xml, const juce::String& id)
{
    // Every PARAM child with a matching id counts, wherever it sits among the other children of
    // PARAMS.
    if (const auto* params = xml.getChildByName ("PARAMS"))
        for (const auto* param : params->getChildIterator())
            if (param->hasTagName ("PARAM") && param->getStringAttribute ("id") == id)
                return true;

    return false;
}
} // namespace

TEST_F (PluginState, RandomlyDamagedBlobsApplyWhatTheyCarryOrChangeNothing)
{
    const auto valid = source.saveState();

    // a and b start with different parameters, editor size, UIVIEW bounds and data. They share the
    // same clean current preset.
    StateTestProcessor a { folders }, b { folders };
    a.setParameter ("floor", -20.0f);
    a.setParameter ("speed", 10.0f);
    a.setParameter ("ruler", 0.0f);
    a.setParameter ("fftSize", 1.0f);
    a.setParameter ("colourMap", 7.0f);
    a.editorWidth = 500;
    a.settingsTree.getChildWithName ("UIVIEW").setProperty ("NORMAL_BOUNDS", "0 0 500 400", nullptr);
    a.dataTree.setProperty ("who", "a", nullptr);
    b.setParameter ("floor", -120.0f);
    b.setParameter ("speed", 90.0f);
    b.setParameter ("fftSize", 2.0f);
    b.setParameter ("colourMap", 100.0f);
    b.editorHeight = 700;
    b.settingsTree.getChildWithName ("UIVIEW").setProperty ("NORMAL_BOUNDS", "0 0 900 700", nullptr);
    b.dataTree.setProperty ("who", "b", nullptr);
    for (auto* p : { &a, &b })
    {
        p->presetsManager.setCurrentPresetFile (juce::File (folders.factoryPresetsFolder).getChildFile ("Same.vkpreset"));
        p->presetsManager.setDirty (false);
    }

    const auto startA = a.saveState(), startB = b.saveState();
    ASSERT_NE (startA, startB);
    const StateParts startPartsA (startA), startPartsB (startB);

    // Each iteration first restores the start state with the default lock on "freeze", then clears
    // the pending reset so any new one comes from the damaged blob. The assertion confirms the
    // start was reproduced exactly.
    auto resetToStart = [] (StateTestProcessor& p, const juce::MemoryBlock& start) {
        p.lockedParams = juce::StringArray { "freeze" };
        p.restoreState (start);
        p.resetPending = false;
        ASSERT_EQ (blobText (p.saveState()), blobText (start));
    };

    // A fixed seed makes every run apply the same damage, so a failing iteration can be repeated.
    std::mt19937 random (20251213);
    auto randomInt = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

    int applied = 0, ignored = 0, partial = 0;
    // The valid blob's size bounds the text region that the digit edits aim at.
    const int headerAndText = (int) valid.getSize();

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock damaged (valid);
        const int mutations = randomInt (1, 3);

        // Each blob gets one to three damages, stopping early if it becomes empty.
        for (int m = 0; m < mutations && damaged.getSize() > 0; ++m)
        {
            const int size = (int) damaged.getSize();
            const int at = randomInt (0, size - 1);

            switch (randomInt (0, 5))
            {
                // 0 overwrites a byte, 1 removes up to eight bytes, 2 inserts a printable
                // character, and 3 cuts the blob at that point.
                case 0: damaged[(size_t) at] = (char) randomInt (0, 255); break;
                case 1: damaged.removeSection ((size_t) at, (size_t) randomInt (1, 8)); break;
                case 2:
                {
                    const char c = (char) randomInt (32, 126);
                    damaged.insert (&c, 1, (size_t) at);
                    break;
                }
                case 3: damaged.setSize ((size_t) at); break;
                case 4:
                case 5:
                {
                    // Digits inside the text: mostly still a well-formed state.
                    if (size <= 9)
                        break; // no text left to change

                    // pos runs from the first text byte (8) to two before the shorter of the
                    // current and valid sizes. For a 500-byte blob that is 8 to 498, so the
                    // trailing zero is spared. jmax keeps the range valid for short blobs.
                    const int pos = randomInt (8, juce::jmax (8, juce::jmin (size, headerAndText) - 2));
                    if (juce::CharacterFunctions::isDigit ((char) damaged[(size_t) pos]))
                        damaged[(size_t) pos] = (char) ('0' + randomInt (0, 9));
                    else
                        damaged[(size_t) pos] = (char) "0123456789-.e;/"[randomInt (0, 14)];
                    break;
                }
                default: break;
            }
        }

        resetToStart (a, startA);
        resetToStart (b, startB);

        a.setStateInformation (damaged.getData(), (int) damaged.getSize());
        b.setStateInformation (damaged.getData(), (int) damaged.getSize());

        const auto afterA = a.saveState(), afterB = b.saveState();
        const auto context = [&] {
            return "iteration " + juce::String (iteration) + "\n" + blobText (damaged) + "\nA: " + blobText (afterA)
                   + "\nB: " + blobText (afterB);
        };

        // Neither processor changed and neither has a reset pending: the blob was ignored.
        if (afterA == startA && afterB == startB && ! a.resetPending && ! b.resetPending)
        {
            ++ignored;
            continue;
        }

        // Otherwise both must have applied it, and the blob must be one that JUCE's own
        // getXmlFromBinary reads.
        ASSERT_TRUE (a.resetPending && b.resetPending) << context();
        const auto element = juce::AudioProcessor::getXmlFromBinary (damaged.getData(), (int) damaged.getSize());
        ASSERT_NE (element, nullptr) << context();

        const StateParts partsA (afterA), partsB (afterB);
        // The editor size, locks, last preset and carried-over parts come wholly from the blob, so
        // they must match between a and b.
        ASSERT_EQ (partsA.rest, partsB.rest) << context();
        ASSERT_EQ (partsA.kept, partsB.kept) << context();

        for (const auto& [id, valueA] : partsA.parameters)
        {
            // A parameter the blob carries must end equal in both; one it lacks must keep each
            // processor's start value.
            if (carriesParameter (*element, id))
                ASSERT_EQ (valueA, partsB.parameters.at (id)) << id << "\n"
                                                              << context();
            else
                ASSERT_TRUE (valueA == startPartsA.parameters.at (id) && partsB.parameters.at (id) == startPartsB.parameters.at (id))
                    << id << "\n"
                    << context();
        }

        if (element->getChildByName ("Settings") != nullptr)
            ASSERT_EQ (partsA.settings, partsB.settings) << context();
        else
            ASSERT_TRUE (partsA.settings == startPartsA.settings && partsB.settings == startPartsB.settings) << context();

        if (element->getChildByName ("Data") != nullptr)
            ASSERT_EQ (partsA.data, partsB.data) << context();
        else
            ASSERT_TRUE (partsA.data == startPartsA.data && partsB.data == startPartsB.data) << context();

        ++applied;
        // a and b differ after an applied blob only when it lacked a part that each then kept from
        // its own start.
        partial += afterA != afterB ? 1 : 0;
    }

    // The thresholds make sure the run exercised both outcomes and at least one blob lacking a
    // part.
    EXPECT_GT (applied, 100);
    EXPECT_GT (ignored, 100);
    EXPECT_GT (partial, 0) << "some blobs lacked a part";
}
} // namespace vk::pluginCore

namespace vk::pluginCore
{
namespace
{
/** Records whether the message thread was held still while the state was made or applied. */
class MessageLockProbe : public test::StateTestProcessor
{
public:
    // Both state methods record their call, then forward to the base.
    std::unique_ptr<juce::XmlElement> createStateXml (bool includeEditorSizeAndSettings) override
    {
        record();
        return StateTestProcessor::createStateXml (includeEditorSizeAndSettings);
    }

    void setStateFromXml (const juce::XmlElement& xml, bool includeEditorSizeAndSettings) override
    {
        record();
        StateTestProcessor::setStateFromXml (xml, includeEditorSizeAndSettings);
    }

    std::atomic<int> calls { 0 }, callsWithTheMessageThreadHeld { 0 };

private:
    // A call counts as held if it runs on the message thread or with the MessageManager lock taken
    // by the calling thread.
    void record()
    {
        ++calls;
        if (juce::MessageManager::existsAndIsCurrentThread() || juce::MessageManager::existsAndIsLockedByCurrentThread())
            ++callsWithTheMessageThreadHeld;
    }
};

/** A processor as JUCE's LV2 wrapper makes it: such hosts may call the state from threads of
    their own while the window is open. */
std::unique_ptr<MessageLockProbe> makeLv2Processor()
{
    // The wrapper type is a global setting taken by the next constructed processor, so it is reset
    // afterwards to keep later processors unaffected.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<MessageLockProbe>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace

TEST (PluginHostStateThreads, StateCallFromAnotherThreadHoldsTheMessageThreadStill)
{
    auto processor = makeLv2Processor();
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_LV2);

    std::atomic<bool> done { false };
    juce::MemoryBlock saved;
    // The host thread saves and then applies the same state.
    std::thread host ([&] {
        processor->getStateInformation (saved);
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        done = true;
    });

    // The test thread keeps pumping, so the message thread can be held for the host thread's
    // calls.
    while (! done)
        vk::test::pumpMessagesFor (1);
    host.join();

    EXPECT_GT (saved.getSize(), 0u);
    // One call to each state method, both made while the message thread was held.
    EXPECT_EQ (processor->calls.load(), 2);
    EXPECT_EQ (processor->callsWithTheMessageThreadHeld.load(), 2);
}

TEST (PluginHostStateThreads, StateCallGoesAheadWhenTheMessageThreadWaitsForIt)
{
    // A host whose message thread waits for the thread that saves: the call must not wait for
    // the message thread for ever; it goes ahead after a bounded wait.
    auto processor = makeLv2Processor();
    juce::MemoryBlock saved;
    const auto start = std::chrono::steady_clock::now();
    std::thread host ([&] { processor->getStateInformation (saved); });
    host.join(); // the message thread (this one) pumps nothing meanwhile
    EXPECT_GT (saved.getSize(), 0u);
    // Twenty seconds allows for the bounded wait while still catching a call that waits forever.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (20));
    // A short pump afterwards lets any message the call posted run while the processor still
    // exists.
    vk::test::pumpMessagesFor (10);
}
} // namespace vk::pluginCore
