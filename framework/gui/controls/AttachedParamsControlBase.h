#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vk::pluginCore
{
/** Base for a control bound to several parameters of a tree at once.

    Parameter changes may arrive on any thread (the audio thread for automation).
    They reach applyParameterValue on the message thread only: at once when the
    change happened there, otherwise on the next poll of a message-thread timer.

    The audio thread's side of that hand-over is lock-free and allocates nothing:
    each ID has a slot (allocated here, at attach time) holding its latest value,
    and one flag tells the timer that something arrived. Posting a message instead
    would lock the message queue and may allocate, so the audio thread never
    posts. A poll re-applies every parameter received so far, each with its
    current value.

    The tree reports to a small listener member rather than to this object: other
    threads then never make a virtual call on an object whose derived part is still
    being built or already being destroyed.
*/
class AttachedParamsControlBase : private juce::Timer
{
public:
    /** Message thread. Starts listening to every ID the tree holds. */
    AttachedParamsControlBase (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& parameterIDs);
    ~AttachedParamsControlBase() override;

    /** Any thread: a parameter's new value (in its own range), as the tree reports it. */
    void parameterChanged (const juce::String& parameterID, float newValue);

    /** How often the message thread looks for values from other threads. */
    static constexpr int pollIntervalMs = 20;

protected:
    /** Message thread only: show a parameter's new value (its own range). */
    virtual void applyParameterValue (const juce::String& parameterID, float newValue) = 0;

    /** Message thread: writes a value (own range) unless the parameter already holds it
        (approximately). With asCompleteGesture the write is one undoable gesture;
        otherwise the caller is inside a gesture, or none is wanted. An ID the tree
        lacks is ignored. Returns whether the parameter was written. */
    bool setParameterValue (const juce::String& parameterID, float newValue, bool asCompleteGesture = false);

    juce::AudioProcessorValueTreeState& tree;
    const juce::StringArray parameterIDs;

private:
    /** The tree's listener (called on any thread); final, so its own dispatch never
        changes while it is registered. */
    struct TreeListener final : public juce::AudioProcessorValueTreeState::Listener
    {
        explicit TreeListener (AttachedParamsControlBase& o) : owner (o) {}
        void parameterChanged (const juce::String& id, float value) override { owner.parameterChanged (id, value); }

        AttachedParamsControlBase& owner;
    };

    struct Slot
    {
        std::atomic<float> value { 0.0f };
        std::atomic<bool> received { false };
    };

    void timerCallback() override;
    void applyPendingValues();

    /** Stops listening to the tree (waits for a report in progress on another thread)
        and drops anything not yet delivered. */
    void stopListening();

    TreeListener treeListener { *this };
    std::unique_ptr<Slot[]> slots;
    std::atomic<bool> pending { false };
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AttachedParamsControlBase)
};
} // namespace vk::pluginCore
