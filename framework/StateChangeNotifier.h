#pragma once

#include "framework/CallbackGuard.h"
#include "framework/PresetsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vk::pluginCore
{
/** Tells the host that the state it saves for the plug-in changed because the user changed
    something in the plug-in's window, so that the host marks its project as modified: through
    the processor's updateHostDisplay with non-parameter state changed, which JUCE's wrappers
    turn into the format's own notice (LV2 state:StateChanged, VST3 setDirty).

    Hosts do not take a plug-in's own parameter changes for edits of the project: an LV2
    plug-in whose window writes no ports reports them as patch:Set messages from its output,
    which Qtractor and Ardour apply to their view of the plug-in without marking anything. So
    the user's parameter changes are noticed too, besides the view state ("Settings"), the
    plug-in's data, the size of the window and the current preset with its dirty mark.

    What counts as the user's:
    - a parameter change made on the message thread while a change gesture is open (every
      control of the window changes its parameter inside one); automation, the host's own
      changes and changes without a gesture are not;
    - a change of the rest of the saved state (the "Settings" and "Data" trees, a preset loaded
      or saved, stateChanged for the window's saved size) that still stands once things have
      been quiet for quietPeriodMs: compared with what the host last knew (after it set a state,
      after the window opened, after the last notice), so that a size a host's window passes
      through while it opens, and a change undone at once, say nothing.
    What happens while a ScopedHostChange exists is not: the host restoring a state, or the
    window being built and set up when the host opens it.

    Threads: construction, startListening and destruction with the processor, on the threads
    a host builds (initialise) and destroys it on, which need not be the message thread (see
    PluginProcessor), never the audio thread; the rest as stated. Notices are sent on the
    message thread. The destruction waits for a check or notice under way there (a host may
    remove the plug-in at any moment, also within the quiet period that closing the window
    starts), and none begins after it (CallbackGuard).
*/
class StateChangeNotifier : private juce::AudioProcessorParameter::Listener,
                            private juce::ValueTree::Listener,
                            private PresetsManager::Listener
{
public:
    /** How long the state has to stand still before a change of it is told (message thread). */
    static constexpr int quietPeriodMs = 150;

    explicit StateChangeNotifier (juce::AudioProcessor& processor);
    ~StateChangeNotifier() override;

    /** Once the processor is complete, on the thread that built it: listens from now on to
        every parameter, to both trees and to the presets manager (which must outlive this).
        describeSavedState gives, on any thread, the saved state apart from the parameters
        (equal texts for equal states); what the host knows of it is taken now. */
    void startListening (juce::ValueTree settings, juce::ValueTree data, PresetsManager& presets,
                         std::function<juce::String()> describeSavedState);

    /** Any thread: the user may have changed a part of the saved state that the notifier does
        not watch itself. Ignored while a ScopedHostChange exists. */
    void stateChanged();

    /** Message thread: nothing is waiting to be told (for tests, which wait for it). */
    bool isSettled() const;

    /** While one exists (on any thread), changes to the state are not the user's: the host
        restores a state, or the window is being built. A notice not yet sent is dropped: what
        the host sets replaces what it would have said. When the last one goes, the state as it
        then is becomes what the host knows. */
    class ScopedHostChange
    {
    public:
        explicit ScopedHostChange (StateChangeNotifier& notifier);
        ~ScopedHostChange();

    private:
        StateChangeNotifier& owner;
        JUCE_DECLARE_NON_COPYABLE (ScopedHostChange)
    };

private:
    bool isHostChanging() const noexcept { return hostChanges.load() > 0; }
    void takeKnownState();

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { stateChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { stateChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { stateChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { stateChanged(); }

    void presetLoaded (const juce::File&) override { stateChanged(); }
    void presetSaved (const juce::File&) override { stateChanged(); }
    void presetDirtyChanged (bool) override {}

    /** Message thread: a change came; the quiet period starts again. */
    void restartQuietPeriod();
    /** Message thread: the quiet period is over; tells the host of a change that stands. */
    void quietPeriodOver();

    juce::AudioProcessor& processor;
    juce::ValueTree settingsTree, dataTree;
    PresetsManager* presetsManager = nullptr;
    std::function<juce::String()> describe;
    bool listening = false;
    std::atomic<int> hostChanges { 0 };
    std::atomic<bool> parameterChangePending { false }, stateChangePending { false };
    int openGestures = 0; // message thread

    juce::CriticalSection knownStateLock;
    juce::String knownState; // what the host knows of the state apart from the parameters

    // The message-thread callbacks, closed first in the destructor.
    CallbackGuard callbacks;
    CallbackGuard::AsyncUpdate changeCame { callbacks, [this] { restartQuietPeriod(); } };
    CallbackGuard::Timer quietPeriod { callbacks, [this] { quietPeriodOver(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateChangeNotifier)
};
} // namespace vk::pluginCore
