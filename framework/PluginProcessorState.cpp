// The processor base's host state and preset state.

#include "framework/MergeValueTrees.h"
#include "framework/MessageThreadHold.h"
#include "framework/NumberText.h"
#include "framework/PluginProcessor.h"
#include "framework/PresetLocation.h"
#include "framework/SafeXmlReading.h"
#include "framework/ThreadRules.h"

#include <optional>
#include <utility>
#include <vector>

namespace vk::pluginCore
{
namespace
{
const juce::Identifier paramTag ("PARAM");
const juce::Identifier paramIdAttribute ("id");
const juce::Identifier paramValueAttribute ("value");

// What this version reads and writes itself on the state element; the rest of it is kept as it
// came (see UnknownStateParts).
const juce::StringArray ownStateAttributes { "version", "pluginEditorWidth", "pluginEditorHeight", "lockedParams" };
const juce::StringArray ownStateChildTags { "Settings", "Data", "lastPreset" };

/** Held for a state call that a host makes on a thread of its own where the plug-in format
    allows that while the window is open: the state is made of trees that belong to the message
    thread (the editor reads and writes the view state and the editor size there), so such a
    call waits for the message thread and keeps it still until the call is done (boundedly, see
    MessageThreadHold). LV2 hosts may save and restore from any thread but the audio thread.
    VST3 hosts call on their UI thread or hold it while they call (JUCE's own host locks its
    message manager first), and that thread is the plug-in's message thread too: waiting for it
    there would never end. Thread: any but the message thread (where it does nothing). */
class ScopedHostStateAccess
{
public:
    explicit ScopedHostStateAccess (const juce::AudioProcessor& processor)
    {
        if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
            hold.emplace();
    }

private:
    std::optional<MessageThreadHold> hold;

    JUCE_DECLARE_NON_COPYABLE (ScopedHostStateAccess)
};

const juce::XmlElement* findParamChild (const juce::XmlElement& params, const juce::String& paramID)
{
    for (auto* child : params.getChildIterator())
        if (child->hasTagName (paramTag.toString()) && child->getStringAttribute (paramIdAttribute) == paramID)
            return child;

    return nullptr;
}

/** An element as a tree. XML that holds an attribute twice is read; the first counts, as
    wherever an element's attribute is asked for (JUCE's ValueTree::fromXml keeps both, and the
    tree asked for one gives the first but writes the last: a damaged entry's second "id" would
    come out as a second entry of another parameter). Text between elements is left out. */
juce::ValueTree treeOf (const juce::XmlElement& xml)
{
    juce::ValueTree tree (xml.getTagName());

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        if (const juce::Identifier name (xml.getAttributeName (i)); ! tree.hasProperty (name))
            tree.setProperty (name, xml.getAttributeValue (i), nullptr);

    for (const auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeOf (*child), nullptr);

    return tree;
}

// C-style integer reading: leading blanks, a sign, digits up to the first other character.
int readEditorSize (const juce::XmlElement& xml, const char* attribute)
{
    if (! xml.hasAttribute (attribute))
        return -1;

    return xml.getStringAttribute (attribute).getIntValue();
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginProcessor::createStateXml (bool includeEditorSizeAndSettings)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    auto xml = std::make_unique<juce::XmlElement> (getXmlTagName());
    xml->setAttribute ("version", getVersionString (false));

    // copyState flushes the current values into the tree under the parameter state's lock.
    if (auto params = apvts.copyState().createXml())
        xml->addChildElement (params.release());

    if (includeEditorSizeAndSettings)
    {
        if (editorWidth > 0)
            xml->setAttribute ("pluginEditorWidth", editorWidth);

        if (editorHeight > 0)
            xml->setAttribute ("pluginEditorHeight", editorHeight);

        if (auto settings = settingsTree.createXml())
            xml->addChildElement (settings.release());
    }

    if (dataTree.getNumProperties() > 0 || dataTree.getNumChildren() > 0)
        if (auto data = dataTree.createXml())
            xml->addChildElement (data.release());

    // A newer version's additions to a state or preset applied here, after this version's own.
    unknownStateParts.writeTo (*xml, includeEditorSizeAndSettings);

    return xml;
}

bool PluginProcessor::canApplyStateXml (const juce::XmlElement& xml) const
{
    const auto tag = getXmlTagName();
    if (tag.isEmpty() || ! xml.hasTagName (tag))
        return false;

    // Every state and preset this processor writes has its parameters; one without them is damaged.
    const auto* params = xml.getChildByName (apvts.state.getType());
    if (params == nullptr)
        return false;

    for (auto* child : params->getChildIterator())
    {
        if (! child->hasTagName (paramTag.toString()) || apvts.getParameter (child->getStringAttribute (paramIdAttribute)) == nullptr)
            continue; // unknown entries (a newer version's parameters) are ignored

        // Values are plain decimal numbers, read alike in every locale of the host's process;
        // anything else (text, "nan", "inf", trailing rubbish) marks the state as damaged.
        if (! NumberText::parsePlainDecimal (child->getStringAttribute (paramValueAttribute)).has_value())
            return false;
    }

    return true;
}

void PluginProcessor::setStateFromXml (const juce::XmlElement& xml, bool includeEditorSizeAndSettings)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    if (! canApplyStateXml (xml))
        return;

    if (includeEditorSizeAndSettings)
    {
        editorWidth = readEditorSize (xml, "pluginEditorWidth");
        editorHeight = readEditorSize (xml, "pluginEditorHeight");
    }

    if (const auto* params = xml.getChildByName (apvts.state.getType()))
    {
        std::vector<std::pair<juce::RangedAudioParameter*, float>> lockedValues;
        for (const auto& id : lockedParams)
            if (auto* parameter = apvts.getParameter (id))
                lockedValues.emplace_back (parameter, apvts.getRawParameterValue (id)->load());

        // The new tree holds this processor's parameters, in the live order, each entry made
        // anew as JUCE's replaceState would take it: the element's entry, with whatever a newer
        // version added to it, its value made a legal value of the parameter's range; or, for a
        // parameter the element lacks (a preset or state from before it existed), the current
        // value alone, which the parameter keeps. Legal values matter: JUCE leaves a tree value
        // that the parameter rounds to its current value (0.3 for a switch that is off) in the
        // tree, and the next saved state would then disagree with the parameter.
        auto newState = apvts.copyState();
        for (int i = 0; i < newState.getNumChildren(); ++i)
        {
            const auto child = newState.getChild (i);
            const auto id = child.getProperty (paramIdAttribute).toString();
            auto* parameter = child.hasType (paramTag) ? apvts.getParameter (id) : nullptr;
            if (parameter == nullptr)
                continue;

            juce::ValueTree entry (paramTag);
            entry.setProperty (paramIdAttribute, id, nullptr);
            entry.setProperty (paramValueAttribute, child.getProperty (paramValueAttribute), nullptr);

            // canApplyStateXml has seen that the element's value is a number.
            const auto* loaded = findParamChild (*params, id);
            if (const auto parsed = loaded != nullptr ? NumberText::parsePlainDecimal (loaded->getStringAttribute (paramValueAttribute))
                                                      : std::nullopt)
            {
                const auto& range = parameter->getNormalisableRange();
                entry = treeOf (*loaded);
                entry.setProperty (paramValueAttribute,
                                   range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, *parsed)),
                                   nullptr);
            }

            newState.removeChild (i, nullptr);
            newState.addChild (entry, i, nullptr);
        }

        // Whatever else the parameters' element holds (a newer version's parameters, its other
        // elements and attributes there) follows as it came, so that the next state or preset
        // saved carries it on to a version that knows it. What an earlier restore left goes:
        // the element decides it anew.
        const auto isOwnEntry = [this] (const juce::String& tag, const juce::String& id) {
            return tag == paramTag.toString() && apvts.getParameter (id) != nullptr;
        };

        for (int i = newState.getNumChildren(); --i >= 0;)
            if (const auto child = newState.getChild (i);
                ! isOwnEntry (child.getType().toString(), child.getProperty (paramIdAttribute).toString()))
                newState.removeChild (i, nullptr);

        for (auto* child : params->getChildIterator())
            if (! child->isTextElement() && ! isOwnEntry (child->getTagName(), child->getStringAttribute (paramIdAttribute)))
                newState.appendChild (treeOf (*child), nullptr);

        newState.removeAllProperties (nullptr);
        for (int i = 0; i < params->getNumAttributes(); ++i)
            if (const juce::Identifier name (params->getAttributeName (i)); ! newState.hasProperty (name))
                newState.setProperty (name, params->getAttributeValue (i), nullptr);

        apvts.replaceState (newState);

        for (auto& [parameter, value] : lockedValues)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value)));
            parameter->endChangeGesture();
        }
    }

    // A state or preset without "Data" (or, for the host, without "Settings") leaves that
    // live tree as it is.
    if (const auto* data = xml.getChildByName ("Data"))
    {
        auto loaded = juce::ValueTree::fromXml (*data);
        dataTreeLoaded (loaded);
        mergeValueTrees (loaded, dataTree, nullptr);
    }

    if (includeEditorSizeAndSettings)
    {
        if (const auto* settings = xml.getChildByName ("Settings"))
        {
            auto loaded = juce::ValueTree::fromXml (*settings);
            settingsTreeLoaded (loaded);
            mergeValueTrees (loaded, settingsTree, nullptr);
        }
    }

    auto ownChildTags = ownStateChildTags;
    ownChildTags.add (apvts.state.getType().toString());
    unknownStateParts.take (xml, includeEditorSizeAndSettings, ownStateAttributes, ownChildTags);

    resetPending.store (true);
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const ScopedHostStateAccess access (*this);
    destData.reset();

    auto xml = createStateXml (true);
    if (xml == nullptr)
        return;

    xml->setAttribute ("lockedParams", lockedParams.joinIntoString (";"));

    const auto currentPreset = presetsManager.getCurrentPresetFile();
    if (currentPreset.getFullPathName().isNotEmpty())
    {
        const PresetLocation location (presetsManager, currentPreset);
        auto* lastPreset = xml->createNewChildElement ("lastPreset");
        location.writeToXml (*lastPreset);
        lastPreset->setAttribute ("dirty", presetsManager.isDirty() ? "1" : "0");
    }

    copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A damaged blob, or another plug-in's, changes nothing at all: not the parameters, not
    // the locks, not the current preset.
    auto xml = parseXmlFromBinarySafely (data, sizeInBytes);
    if (xml == nullptr || ! canApplyStateXml (*xml))
        return;

    const ScopedHostStateAccess access (*this);
    // The host sets the state it saved: nothing here is a change it must be told about.
    const StateChangeNotifier::ScopedHostChange restoring (stateChangeNotifier);

    const auto* lastPreset = xml->getChildByName ("lastPreset");

    // Only a preset file inside one of the preset folders may become the current preset: a
    // later "save" writes to it. Anything else leaves the current preset as it is.
    bool keptAnotherPreset = false;
    if (lastPreset != nullptr)
    {
        const auto file = PresetLocation::resolve (presetsManager,
                                                   lastPreset->getStringAttribute ("root"),
                                                   lastPreset->getStringAttribute ("path"));
        if (file != juce::File())
            presetsManager.setCurrentPresetFile (file);
        else
            keptAnotherPreset = presetsManager.getCurrentPresetFile() != juce::File();
    }

    setStateFromXml (*xml, true);

    // The state's dirty mark speaks of the state's own preset. A preset kept in its place now
    // holds values that are not its own: it shows as changed, so that "Save" never passes
    // them off as that preset's.
    if (keptAnotherPreset)
        presetsManager.setDirty (true);
    else if (lastPreset != nullptr && lastPreset->hasAttribute ("dirty"))
        presetsManager.setDirty (lastPreset->getBoolAttribute ("dirty"));

    juce::StringArray restoredLocks;
    restoredLocks.addTokens (xml->getStringAttribute ("lockedParams"), ";", {});
    lockedParams = restoredLocks;
}

juce::XmlElement* PluginProcessor::createInfoXml()
{
    auto* xml = new juce::XmlElement (getXmlTagName());
    xml->setAttribute ("company", getCompanyName());
    xml->setAttribute ("version", getVersionString (false));
    return xml;
}
} // namespace vk::pluginCore
