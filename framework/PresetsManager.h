#pragma once

#include "framework/CallbackGuard.h"
#include "framework/PresetsFolders.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace vk::pluginCore
{
class PluginProcessor;

/** The preset files of one processor: the three preset folders, the current preset file,
    and the dirty mark (the parameters changed since the current preset was loaded or saved).

    Preset files hold the processor's reduced state (no editor size, settings or locks) as
    UTF-8 XML in JUCE's default text format.

    Threads: everything runs on the message thread, except setDirty and isDirty, which any
    thread may call (the audio thread marks the preset dirty on automation), and what the
    processor does with it on the threads a host constructs, restores and destroys it on (see
    PluginProcessor): construction, destruction, the processor's own listener and the current
    preset file. Listeners are
    always called on the message thread: a change of the mark made on another thread is
    picked up by a message-thread timer and reported shortly afterwards. The destruction waits
    for a report under way there, and none begins after it (CallbackGuard); the listener list
    is locked, so that a listener may come or go on a host's thread while the message thread
    calls the listeners.
*/
class PresetsManager
{
public:
    /** Told about loads, saves and changes of the dirty mark, always on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetLoaded (const juce::File& presetFile) = 0;
        virtual void presetDirtyChanged (bool isDirty) = 0;
        /** The processor's preset state was written to the file (after its dirty mark was
            cleared or, for "save as", after the file was loaded). */
        virtual void presetSaved (const juce::File&) {}
    };

    /** With the processor (any thread but the audio thread). Creates the three preset folders
        when they are missing (failures are ignored; an empty folder path creates nothing). */
    PresetsManager (PluginProcessor& processor, PresetsFolders folders);

    /** With the processor (any thread but the audio thread). A pending save dialog is closed
        without a result. */
    ~PresetsManager();

    /** Message thread, or with the processor (its state notifier listens from initialise to
        destruction, see PluginProcessor), never the audio thread. JUCE listener-list semantics;
        one that goes while the message thread calls the listeners waits until they are called. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Any thread, lock-free and without allocation. On the message thread the listeners
        hear a change of the mark at once; from any other thread they hear it on the
        message thread shortly afterwards. */
    void setDirty (bool isDirty) noexcept;

    /** Any thread. */
    bool isDirty() const noexcept { return dirty.load(); }

    /** Message thread, or the host's thread of a state call (PluginProcessor). */
    juce::File getCurrentPresetFile() const { return currentPreset; }
    void setCurrentPresetFile (const juce::File& file) { currentPreset = file; }

    /** Message thread: the current preset exists as a file below the user presets folder. */
    bool isCurrentPresetAUserPreset() const;

    /** Message thread. Applies the file's state to the processor (locked parameters, the
        editor size and the settings stay), makes it the current preset, clears the dirty
        mark and tells the listeners. Returns false, changing nothing and telling nobody,
        when the file cannot be read or is not XML. */
    bool loadPreset (const juce::File& presetFile);

    /** Message thread. Writes the processor's reduced state to the file as FileReplacer
        replaces a file: whole or not at all, so a failed write (a full disk included) leaves
        the old content byte for byte; for a shortcut, to the file it leads to, and one that
        leads nowhere fails; a read-only preset (FileReplacer::isReadOnly) is refused. On
        success the file becomes the current preset and, with reloadAfterwards, is loaded
        again; otherwise the dirty mark is cleared; then the listeners hear presetSaved. On
        failure nothing changes (current preset, dirty mark, processor) and false is returned,
        for "Save" and "save as" alike, so that the caller can tell the user. */
    bool writePresetFile (const juce::File& presetFile, bool reloadAfterwards);

    /** Message thread: writes the current preset again when it exists as a file. Returns
        whether a file was written. */
    bool savePreset();

    /** Told whether the file chosen for "save as" was written (chosen is the file as the
        dialog returned it). */
    using SaveAsCallback = std::function<void (const juce::File& chosen, bool written)>;

    /** Message thread: opens the asynchronous save dialog; the chosen file is handed to
        saveChosenPresetFile. When a file was chosen and the save went ahead, onSaved (if
        given) learns whether it was written, so that the caller can tell the user about a
        failure; a cancelled dialog or a declined replacement calls nothing. */
    void savePresetAs (SaveAsCallback onSaved = {});

    /** Message thread: what "save as" does with the file the dialog returned. An empty path
        (cancelled) does nothing. The preset extension is appended when the name lacks it
        (getFileToWriteFor); the dialog asked about the name as typed, so when that made a
        name of an existing file, the user is asked first (askToReplace) and a "no" ends here
        like a cancelled dialog. A file below the user presets folder makes its folder the next
        dialog's start. The file is written and then loaded, and onSaved (if given) learns
        whether it was written: at once, or once the user has agreed to the replacement. */
    void saveChosenPresetFile (const juce::File& chosenFile, SaveAsCallback onSaved = {});

    /** Any thread: the file that saving under the chosen name writes: the chosen file, with
        the preset extension appended when its name lacks it (without it the preset would never
        show up in the presets menus). */
    juce::File getFileToWriteFor (const juce::File& chosenFile) const;

    /** Message thread: asks whether an existing file may be replaced and hands the answer
        (true: replace) to the second argument, later or at once. By default a warning box
        with JUCE's own overwrite question; tests put in an answer of their own. The box
        closes without an answer when the manager goes. */
    std::function<void (const juce::File& existingFile, std::function<void (bool replace)> answer)> askToReplace;

    /** Any thread: whether a preset could be written over this file: it exists as a file, the
        file a save writes (for a shortcut, the preset it leads to) is not read-only
        (FileReplacer::isReadOnly: a file no one may write counts for root too, as do an
        immutable file and a read-only file system), and that file's folder (which takes the
        temporary file a save goes through) accepts writes for this process. */
    static bool canWritePresetFile (const juce::File& file);

    /** Any thread: a non-hidden, existing file (not a folder) with the preset extension. */
    bool isPresetFile (const juce::File& file) const;

    /** Message thread (it reads the disk): the folder, its sub-folders or folders reached
        through shortcuts hold at least one preset file. */
    bool folderContainsPresets (const juce::File& folder) const;

    /** The factory, user and designer folders, in that order. */
    std::array<juce::File, 3> getPresetRoots() const;

    const PresetsFolders& getFolders() const noexcept { return folders; }

    /** Message thread: the folder the next save dialog opens in. */
    juce::File getCurrentFolder() const { return currentFolder; }

    /** Message thread: reports a change of the mark made on another thread now, instead of
        waiting for the timer. */
    void dispatchPendingDirtyChange();

private:
    void reportDirtyIfChanged();

    void askToReplaceWithWarningBox (const juce::File& existingFile, std::function<void (bool)> answer);
    bool writeChosenPresetFile (const juce::File& file);

    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Component::SafePointer<juce::Component> replaceQuestion; // the open overwrite question, if any
    // Locked: the processor's state notifier comes and goes on the threads the host builds and
    // destroys the processor on, while the timer below may be calling the listeners.
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    PluginProcessor& processor;
    PresetsFolders folders;
    juce::File currentPreset;
    std::atomic<bool> dirty { false };
    juce::File currentFolder;

    // The value the listeners heard last (message thread), and whether another thread
    // changed the mark since then.
    bool reportedDirty = false;
    std::atomic<bool> dirtyChangePending { false };
    juce::Thread::ThreadID messageThreadId = nullptr; // null: constructed off the message thread

    // The message-thread callbacks, closed first in the destructor.
    CallbackGuard callbacks;
    CallbackGuard::Timer pendingDirtyTimer { callbacks, [this] { dispatchPendingDirtyChange(); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetsManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsManager)
};

/** Any thread (it reads the disk). Whether folder, followed through shortcuts, holds an entry
    of the kind whatToLookFor (juce::File::TypesOfFileToFind) that matches wildcard; with
    searchRecursively also below. Shortcuts that lead back into a folder already searched are
    not searched again. */
bool folderContainsFiles (const juce::File& folder, int whatToLookFor, bool searchRecursively,
                          const juce::String& wildcard);

/** Any thread. The target of a shortcut: a ".lnk" file on Windows, a symbolic link elsewhere.
    Anything else, and a shortcut that cannot be resolved, is returned unchanged. */
juce::File resolveShortcut (const juce::File& file);

/** Any thread (it reads the disk). The file's path with every symbolic link resolved, so that
    two ways into one folder compare equal; the path as it stands when it cannot be resolved
    (missing, a broken link, a loop of links). */
juce::String canonicalPath (const juce::File& file);

/** Any thread. Whether the file is a shortcut (".lnk" on Windows, a symbolic link elsewhere). */
bool isShortcut (const juce::File& file);
} // namespace vk::pluginCore
