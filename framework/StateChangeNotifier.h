#pragma once

#include "framework/PresetsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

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
    - every change of the "Settings" and "Data" trees;
    - a preset loaded or saved;
    - stateChanged (the window's size that is saved with the state).
    What happens while a ScopedHostChange exists is not: the host restoring a state, or the
    window being built and set up when the host opens it.

    Notices are gathered and sent once on the message thread, so a drag sends a few, not one
    per step. Threads: construction, startListening and destruction on the message thread;
    the rest as stated.
*/
class StateChangeNotifier : private juce::AudioProcessorParameter::Listener,
                            private juce::ValueTree::Listener,
                            private PresetsManager::Listener,
                            private juce::AsyncUpdater
{
public:
    explicit StateChangeNotifier (juce::AudioProcessor& processor);
    ~StateChangeNotifier() override;

    /** Message thread, once the processor is complete: listens from now on to every
        parameter, to both trees and to the presets manager (which must outlive this). */
    void startListening (juce::ValueTree settings, juce::ValueTree data, PresetsManager& presets);

    /** Any thread: the user changed a part of the saved state that the notifier does not
        watch itself. Ignored while a ScopedHostChange exists. */
    void stateChanged();

    /** While one exists (on any thread), changes to the state are not the user's: the host
        restores a state, or the window is being built. A notice not yet sent is dropped: what
        the host sets replaces what it would have said. */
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

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { stateChanged(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { stateChanged(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { stateChanged(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { stateChanged(); }

    void presetLoaded (const juce::File&) override { stateChanged(); }
    void presetSaved (const juce::File&) override { stateChanged(); }
    void presetDirtyChanged (bool) override {}

    void handleAsyncUpdate() override;

    juce::AudioProcessor& processor;
    juce::ValueTree settingsTree, dataTree;
    PresetsManager* presetsManager = nullptr;
    bool listening = false;
    std::atomic<int> hostChanges { 0 };
    int openGestures = 0; // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateChangeNotifier)
};
} // namespace vk::pluginCore
