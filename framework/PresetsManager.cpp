#include "framework/PresetsManager.h"

#include <unistd.h>

// GCC mistakes juce::ListenerList's iterator bookkeeping (a local registered for the
// duration of a call) for a dangling pointer.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")

#include "framework/FileReplacer.h"
#include "framework/PluginProcessor.h"
#include "framework/SafeXmlReading.h"
#include "framework/ThreadRules.h"
#include "framework/gui/files/FileChooserLaunch.h"
#include "framework/platform/PlatformLinks.h"

#include <filesystem>
#include <set>
#include <system_error>

#if JUCE_WINDOWS
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>
#endif

namespace vk::pluginCore
{
namespace
{
// Folder strings come from system lookups that may fail; an empty or relative path must
// never turn into a folder below the file system's root or the working folder.
juce::File toFolder (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    return juce::File (path);
}

// How often a change of the dirty mark made off the message thread is picked up.
constexpr int pendingDirtyPollMs = 40;
} // namespace

//==============================================================================
PresetsManager::PresetsManager (PluginProcessor& processorToUse, PresetsFolders foldersToUse)
    : processor (processorToUse), folders (std::move (foldersToUse))
{
    for (const auto& path : { folders.factoryPresetsFolder, folders.userPresetsFolder, folders.designerPresetsFolder })
        if (auto folder = toFolder (path); folder != juce::File() && ! folder.isDirectory())
            folder.createDirectory(); // may fail (no right to write the all-users folder): fine

    currentFolder = toFolder (folders.userPresetsFolder);

    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadId = juce::Thread::getCurrentThreadId();

    pendingDirtyTimer.startTimer (pendingDirtyPollMs);

    askToReplace = [this] (const juce::File& existingFile, std::function<void (bool)> answer) {
        askToReplaceWithWarningBox (existingFile, std::move (answer));
    };
}

PresetsManager::~PresetsManager()
{
    // A host may delete the processor on its own thread while the timer reports a change of the
    // mark on the message thread: that report ends first, and no other begins.
    callbacks.close();
    pendingDirtyTimer.stopTimer();

    // An open save dialog and overwrite question go with the manager; their answers reach nobody
    // (the guard is closed). They are windows: a host that deletes the processor on a thread of
    // its own, without holding the message thread, has the message thread close them.
    auto closeDialogs = [chooser = std::shared_ptr<juce::FileChooser> (fileChooser.release()),
                         question = replaceQuestion]() mutable {
        chooser.reset();
        delete question.getComponent();
    };

    // Moved into the call, so that the message thread holds the only reference to the chooser.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread() || ! juce::MessageManager::callAsync (std::move (closeDialogs)))
        closeDialogs(); // what the failed call did not take (it deleted the chooser here)
}

void PresetsManager::addListener (Listener* listener)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    listeners.add (listener);
}

void PresetsManager::removeListener (Listener* listener)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    listeners.remove (listener);
}

//==============================================================================
void PresetsManager::setDirty (bool isDirty) noexcept
{
    if (dirty.exchange (isDirty) == isDirty)
        return;

    // Only an atomic flag may be touched off the message thread (the audio thread comes
    // here for automation): the timer reports the change there.
    if (messageThreadId != nullptr && juce::Thread::getCurrentThreadId() == messageThreadId)
        reportDirtyIfChanged();
    else
        dirtyChangePending.store (true);
}

void PresetsManager::dispatchPendingDirtyChange()
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (dirtyChangePending.exchange (false))
        reportDirtyIfChanged();
}

void PresetsManager::reportDirtyIfChanged()
{
    const bool now = dirty.load();
    if (now == reportedDirty)
        return;

    reportedDirty = now;
    listeners.call ([now] (Listener& l) { l.presetDirtyChanged (now); });
}

//==============================================================================
std::array<juce::File, 3> PresetsManager::getPresetRoots() const
{
    return { toFolder (folders.factoryPresetsFolder),
             toFolder (folders.userPresetsFolder),
             toFolder (folders.designerPresetsFolder) };
}

bool PresetsManager::isCurrentPresetAUserPreset() const
{
    NURE_ASSERT_MESSAGE_THREAD();
    const auto userFolder = toFolder (folders.userPresetsFolder);
    return userFolder != juce::File() && currentPreset.existsAsFile() && currentPreset.isAChildOf (userFolder);
}

bool PresetsManager::loadPreset (const juce::File& presetFile)
{
    NURE_ASSERT_MESSAGE_THREAD();
    auto xml = parseXmlFileSafely (presetFile);

    // Another plug-in's file (or a damaged one) is refused as a whole: making it the current
    // preset would let the next "save" overwrite it, and clearing the mark would hide the
    // user's unsaved changes.
    if (xml == nullptr || ! processor.canApplyStateXml (*xml))
        return false;

    currentPreset = presetFile;
    processor.setStateFromXml (*xml, false);

    // Applying the parameters has just set the mark through the parameter listener.
    setDirty (false);

    listeners.call ([&presetFile] (Listener& l) { l.presetLoaded (presetFile); });
    return true;
}

bool PresetsManager::writePresetFile (const juce::File& presetFile, bool reloadAfterwards)
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (presetFile == juce::File() || presetFile.isDirectory())
        return false;

    // Written as the settings are: whole or not at all (never a preset cut short by a full
    // disk), a shortcut stays a shortcut (the preset it leads to is written), a read-only
    // preset is not replaced. The text is JUCE's default XML format, as writeTo writes it.
    auto xml = processor.createStateXml (false);
    if (xml == nullptr || FileReplacer::replaceWithText (presetFile, xml->toString()).failed())
        return false; // the old file, the current preset and the mark are left as they were

    currentPreset = presetFile;

    if (! reloadAfterwards || ! loadPreset (presetFile))
        setDirty (false);

    listeners.call ([&presetFile] (Listener& l) { l.presetSaved (presetFile); });
    return true;
}

bool PresetsManager::savePreset()
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (! currentPreset.existsAsFile())
        return false;

    return writePresetFile (currentPreset, false);
}

void PresetsManager::savePresetAs (SaveAsCallback onSaved)
{
    NURE_ASSERT_MESSAGE_THREAD();
    const auto userFolder = toFolder (folders.userPresetsFolder);
    const auto startFolder = currentFolder.isDirectory() ? currentFolder : userFolder;

    // Replacing the chooser closes an earlier dialog without a result.
    fileChooser = std::make_unique<juce::FileChooser> ("save...", startFolder, "*" + folders.presetExtension, true);

    const int flags = juce::FileBrowserComponent::saveMode
                      | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;

    // The chooser goes with this manager, but a host deleting the processor on its own thread
    // leaves closing it to the message thread: the guard keeps its answer from a dead manager.
    launchFileChooser (*fileChooser, flags, callbacks.wrap ([this, onSaved = std::move (onSaved)] (const juce::FileChooser& chooser) {
        saveChosenPresetFile (chooser.getResult(), onSaved);
    }));
}

bool PresetsManager::canWritePresetFile (const juce::File& file)
{
    // Not juce::File::hasWriteAccess: it says yes to root for every folder. The file itself is
    // judged as a save judges it (FileReplacer::isReadOnly), so that "Save" is offered exactly
    // when a save may replace it.
    const auto target = PlatformLinks::getWriteTarget (file);
    return file.existsAsFile() && target != juce::File() && ! FileReplacer::isReadOnly (target)
           && ::access (target.getParentDirectory().getFullPathName().toRawUTF8(), W_OK) == 0;
}

juce::File PresetsManager::getFileToWriteFor (const juce::File& chosenFile) const
{
    if (chosenFile == juce::File() || folders.presetExtension.isEmpty() || chosenFile.hasFileExtension (folders.presetExtension))
        return chosenFile;

    return chosenFile.getSiblingFile (chosenFile.getFileName() + folders.presetExtension);
}

void PresetsManager::saveChosenPresetFile (const juce::File& chosenFile, SaveAsCallback onSaved)
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (chosenFile == juce::File())
        return; // cancelled

    const auto file = getFileToWriteFor (chosenFile);

    auto save = [this, chosenFile, file, onSaved = std::move (onSaved)] {
        const auto written = writeChosenPresetFile (file);

        if (onSaved)
            onSaved (chosenFile, written);
    };

    // The dialog asked about the name as typed; a file that only the extension names has not
    // been asked about yet. (A folder of that name is no file to lose: the write fails.)
    if (file != chosenFile && file.existsAsFile() && askToReplace)
    {
        // The answer may come after a host deleted the processor on its own thread: the guard
        // then keeps it out.
        askToReplace (file, callbacks.wrap ([save = std::move (save)] (bool replace) {
            if (replace)
                save();
        }));
        return;
    }

    save();
}

bool PresetsManager::writeChosenPresetFile (const juce::File& file)
{
    if (const auto userFolder = toFolder (folders.userPresetsFolder);
        userFolder != juce::File() && file.isAChildOf (userFolder))
        currentFolder = file.getParentDirectory();

    return writePresetFile (file, true);
}

void PresetsManager::askToReplaceWithWarningBox (const juce::File& existingFile, std::function<void (bool)> answer)
{
    // JUCE's own save dialog asks in these words, so both questions read alike.
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    auto* box = look.createAlertWindow (TRANS ("File already exists"),
                                        TRANS ("There's already a file called: FLNM").replace ("FLNM", existingFile.getFullPathName())
                                            + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                        TRANS ("Overwrite"), TRANS ("Cancel"), {},
                                        juce::MessageBoxIconType::WarningIcon, 2, nullptr);

    delete replaceQuestion.getComponent(); // an earlier question is closed without an answer
    replaceQuestion = box;

    // The box deletes itself when answered; "Overwrite" returns 1, "Cancel" and closing 0.
    box->enterModalState (true, juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result) {
                              answer (result == 1);
                          }),
                          true);
}

bool PresetsManager::isPresetFile (const juce::File& file) const
{
    return file != juce::File()
           && file.existsAsFile()
           && ! file.isHidden()
           && folders.presetExtension.isNotEmpty()
           && file.hasFileExtension (folders.presetExtension);
}

bool PresetsManager::folderContainsPresets (const juce::File& folder) const
{
    NURE_ASSERT_MESSAGE_THREAD();
    return folderContainsFiles (folder, juce::File::findFiles, true, "*" + folders.presetExtension);
}

//==============================================================================
juce::String canonicalPath (const juce::File& file)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical (std::filesystem::path (file.getFullPathName().toStdString()), error);
    return error ? file.getFullPathName() : juce::String::fromUTF8 (canonical.string().c_str());
}

namespace
{
bool searchFolder (const juce::File& folder, int whatToLookFor, bool searchRecursively,
                   const juce::String& wildcard, std::set<juce::String>& visited)
{
    const auto toSearch = resolveShortcut (folder);
    if (! toSearch.isDirectory())
        return false;

    // A shortcut or link that leads back into a folder already searched ends here.
    if (! visited.insert (canonicalPath (toSearch)).second)
        return false;

    const int everything = juce::File::findFilesAndDirectories;

    if (wildcard != "*" && (whatToLookFor & juce::File::findFiles) != 0)
    {
        const auto extension = wildcard.removeCharacters ("*");

        for (const auto& entry : juce::RangedDirectoryIterator (toSearch, false, "*", everything,
                                                                juce::File::FollowSymlinks::no))
        {
            const auto target = resolveShortcut (entry.getFile());

            if (! target.isDirectory() && target.getFileExtension().equalsIgnoreCase (extension))
                return true;

            if (searchRecursively && target.isDirectory()
                && searchFolder (target, whatToLookFor, searchRecursively, wildcard, visited))
                return true;
        }

        return false;
    }

    if (whatToLookFor == juce::File::findDirectories)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (toSearch, false, "*", everything,
                                                                juce::File::FollowSymlinks::no))
            if (resolveShortcut (entry.getFile()).isDirectory())
                return true;

        return false;
    }

    for (const auto& entry : juce::RangedDirectoryIterator (toSearch, searchRecursively, wildcard, whatToLookFor,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        juce::ignoreUnused (entry);
        return true;
    }

    return false;
}
} // namespace

bool folderContainsFiles (const juce::File& folder, int whatToLookFor, bool searchRecursively,
                          const juce::String& wildcard)
{
    std::set<juce::String> visited;
    return searchFolder (folder, whatToLookFor, searchRecursively, wildcard, visited);
}

bool isShortcut (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.hasFileExtension (".lnk");
#else
    return file.isSymbolicLink();
#endif
}

juce::File resolveShortcut (const juce::File& file)
{
    if (! isShortcut (file))
        return file;

#if JUCE_WINDOWS
    const bool comInitialised = SUCCEEDED (CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED));
    juce::File result = file;

    {
        IShellLinkW* link = nullptr;
        if (SUCCEEDED (CoCreateInstance (CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**) &link)))
        {
            IPersistFile* persist = nullptr;
            if (SUCCEEDED (link->QueryInterface (IID_IPersistFile, (void**) &persist)))
            {
                if (SUCCEEDED (persist->Load (file.getFullPathName().toWideCharPointer(), 0)))
                {
                    LPITEMIDLIST idList = nullptr;
                    if (SUCCEEDED (link->GetIDList (&idList)) && idList != nullptr)
                    {
                        WCHAR path[MAX_PATH] = {};
                        if (SHGetPathFromIDListW (idList, path))
                            result = juce::File (juce::String (path));

                        CoTaskMemFree (idList);
                    }
                }

                persist->Release();
            }

            link->Release();
        }
    }

    if (comInitialised)
        CoUninitialize();

    return result;
#else
    // A symbolic link, followed to its final target; a broken link or a loop of links
    // resolves to the link itself.
    return juce::File (canonicalPath (file));
#endif
}
} // namespace vk::pluginCore

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
