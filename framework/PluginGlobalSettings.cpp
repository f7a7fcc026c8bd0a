#include "framework/PluginGlobalSettings.h"

#include "framework/FileReplacer.h"
#include "framework/GlobalSettingsFile.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/InterProcessFileLock.h"
#include "framework/SharedInstanceHolder.h"
#include "framework/ThreadRules.h"
#include "framework/platform/PlatformLinks.h"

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

/** Problems with the settings file reach the log of every build, release included (standard
    error, or the logger a host installed): a user who finds settings lost can learn why. */
void logProblem (const juce::String& text)
{
    juce::Logger::writeToLog ("Nure: " + text);
}

/** "the settings file" and its path, with the file it leads to when it is a link: the file
    the message is about. */
juce::String describeSettingsFile (const juce::File& file)
{
    const auto target = PlatformLinks::getWriteTarget (file);
    const auto linked = target != juce::File() && target != file ? " (a link to " + target.getFullPathName() + ")" : juce::String();
    return "the settings file " + file.getFullPathName() + linked;
}

/** Keeps a damaged settings file beside it (GlobalSettingsFile::keepDamagedCopy) and says
    so in the log; false when it could not be kept, and the file must stay as it is. */
bool keepDamagedFile (const juce::File& file)
{
    using Outcome = GlobalSettingsFile::KeptCopy::Outcome;
    const auto kept = GlobalSettingsFile::keepDamagedCopy (file);
    const auto damaged = describeSettingsFile (file) + " is damaged";

    switch (kept.outcome)
    {
        case Outcome::nothingToKeep:
            return true;
        case Outcome::kept:
            logProblem (damaged + "; it is kept as " + kept.copy.getFullPathName() + " and replaced by a sound one");
            return true;
        case Outcome::alreadyKept:
            logProblem (damaged + "; it was kept before as " + kept.copy.getFullPathName() + " and is replaced by a sound one");
            return true;
        case Outcome::noRoomLeft:
            logProblem (damaged + "; it is replaced by a sound one without a copy, as the "
                        + juce::String (GlobalSettingsFile::maximumDamagedCopies) + " copies beside it keep earlier damaged files");
            return true;
        case Outcome::failed:
            break;
    }

    const auto where = kept.copy == juce::File() ? juce::String() : kept.copy.getFullPathName() + ": ";
    logProblem (damaged + " and could not be kept (" + where + kept.problem
                + "), so it is left as it is: the settings of this session are lost");
    return false;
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

    // juce::PropertiesFile must never save by itself on destruction: its own save can replace
    // a good file with a truncated one when the disk is full, and it takes no lock.
    propertiesFile.setNeedsToBeSaved (false);

    auto& properties = propertiesFile.getAllProperties();
    const auto file = propertiesFile.getFile();
    const auto settingsFile = describeSettingsFile (file);

    // Other stores (other hosts, the other build of the plug-in in this process) may close at
    // the same moment: one of them at a time reads the file, merges and replaces it, or one
    // would write over what another wrote just after it read. Without the lock (held too long
    // by another, no lock to be had there) the file is written all the same: losing this
    // store's changes for certain is worse than perhaps losing another's.
    const InterProcessFileLock lock (file, GlobalSettingsFile::lockTimeoutMs);

    // A file the user made read-only stays as it is (a damaged one too: nothing is replaced,
    // so nothing needs keeping).
    if (FileReplacer::isReadOnly (file))
    {
        logProblem (settingsFile + " is read-only: the settings of this session are not saved");
        return;
    }

    // Another process, or the other build of the plug-in in this one (every module has a store
    // of its own), may have written the file while this store was open. Its keys are taken
    // over, and so are its settings, except those this store changed: another's change made
    // meanwhile must not be undone by a store that merely still holds the old value.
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
    if (damaged && ! keepDamagedFile (file))
        return;

    juce::String settingsText;

    if (auto xml = toWrite.createXml())
        settingsText = xml->toString();

    // Set directly rather than through setValue, which would arm the save timer of a
    // file that is about to be destroyed.
    properties.set (GlobalSettingsIDs::settings.toString(), settingsText);

    if (const auto written = GlobalSettingsFile::write (properties, file); written.failed())
        logProblem (settingsFile + " could not be written (" + written.getErrorMessage()
                    + "): the settings of this session are lost");
    else if (! lock.isLocked())
        logProblem (settingsFile + " was written without its lock (" + lock.getProblem()
                    + "): a program closing at the same moment may have lost its settings");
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
