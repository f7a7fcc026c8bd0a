#include "framework/PluginGlobalSettings.h"

#include "framework/GlobalSettingsFile.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/SharedInstanceHolder.h"
#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
namespace
{
/** The settings tree a stored text holds; an invalid tree when it holds none. */
juce::ValueTree parseStoredTree (const juce::String& text)
{
    if (auto xml = juce::parseXML (text))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

/** target with every setting that differs between asOpened and now (changed, added or
    removed) made as now has it: what one store changed while it was open. */
juce::ValueTree withChanges (juce::ValueTree target, const juce::ValueTree& asOpened, const juce::ValueTree& now)
{
    juce::Array<juce::Identifier> names;
    for (const auto* tree : { &asOpened, &now })
        for (int i = 0; i < tree->getNumProperties(); ++i)
            names.addIfNotAlreadyThere (tree->getPropertyName (i));

    for (const auto& name : names)
    {
        // Compared as the file holds them: as text.
        const auto* before = asOpened.getPropertyPointer (name);
        const auto* after = now.getPropertyPointer (name);

        if (after == nullptr)
            target.removeProperty (name, nullptr);
        else if (before == nullptr || before->toString() != after->toString())
            target.setProperty (name, *after, nullptr);
    }

    return target;
}
} // namespace

PluginGlobalSettings::InnerData::InnerData()
    : propertiesFile (GlobalSettingsFile::getLocation(), GlobalSettingsFile::getOptions()),
      tree (GlobalSettingsIDs::settings)
{
    if (auto stored = parseStoredTree (propertiesFile.getValue (GlobalSettingsIDs::settings.toString())); stored.isValid())
        tree = stored;

    treeAsOpened = tree.createCopy();
}

PluginGlobalSettings::InnerData::~InnerData()
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    const juce::ScopedLock scopedLock (propertiesFile.getLock());
    auto& properties = propertiesFile.getAllProperties();

    // Another process, or the other build of the plug-in in this one (every module has a store
    // of its own), may have written the file while this store was open. Its keys are taken
    // over, and so are its settings, except those this store changed: another's change made
    // meanwhile must not be undone by a store that merely still holds the old value.
    const auto file = propertiesFile.getFile();
    auto toWrite = tree;
    bool damaged = true;

    if (const auto onDisk = GlobalSettingsFile::read (file))
    {
        properties.addArray (*onDisk);
        const auto storedText = onDisk->getValue (GlobalSettingsIDs::settings.toString(), {});
        const auto stored = parseStoredTree (storedText);

        if (stored.isValid())
            toWrite = withChanges (stored, treeAsOpened, tree);

        damaged = storedText.isNotEmpty() && ! stored.isValid();
    }
    // Otherwise (unreadable now) the keys read at opening stay, and the whole tree is written.

    // A damaged file is replaced by one with this store's settings only: what the user had
    // there is kept beside it first, and a file that cannot be kept is not replaced.
    if (damaged && ! GlobalSettingsFile::keepDamagedCopy (file))
    {
        propertiesFile.setNeedsToBeSaved (false);
        return;
    }

    juce::String settingsText;

    if (auto xml = toWrite.createXml())
        settingsText = xml->toString();

    // Set directly rather than through setValue, which would arm the save timer of a
    // file that is about to be destroyed.
    properties.set (GlobalSettingsIDs::settings.toString(), settingsText);

    GlobalSettingsFile::write (properties, file);

    // Whether or not that worked, juce::PropertiesFile must not save again on destruction:
    // its own save can replace a good file with a truncated one when the disk is full.
    propertiesFile.setNeedsToBeSaved (false);
}

PluginGlobalSettings::PluginGlobalSettings()
    : data (SharedInstanceHolder<InnerData>::getSharedData())
{
}

juce::ValueTree& PluginGlobalSettings::getTree() const noexcept
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    return data->tree;
}
} // namespace vk::pluginCore
