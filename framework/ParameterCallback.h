#pragma once

#include "framework/CallbackGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vk::pluginCore
{
/** Calls a function on the message thread with one parameter's value, in the parameter's own
    range: once when it is made (at once on the message thread, soon on another), then after
    each change: at once for a change made on the message thread, soon for one made elsewhere
    (automation on the audio thread, a state restored on a host's thread), with the latest value
    only.

    That is what juce::ParameterAttachment does for its callback, but this one may be destroyed
    on any thread while the message thread runs: a call posted by a change made elsewhere never
    runs into the destruction (CallbackGuard), and a call made at once runs under the parameter's
    listener lock, which the destruction takes too. juce::ParameterAttachment posts through a
    juce::AsyncUpdater, whose call may already be under way when another thread deletes it. So
    the processor's own bindings, which a host destroys with the processor on a thread of its
    own, are made of these; a window's controls, destroyed on the message thread, keep JUCE's.

    Threads: construction and destruction on any thread but the audio thread; changes may come
    from any thread; the function runs on the message thread.
*/
class ParameterCallback : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterCallback (juce::RangedAudioParameter& parameter, std::function<void (float)> onChange);
    ~ParameterCallback() override;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    /** Message thread. */
    void deliver();

    juce::RangedAudioParameter& parameter;
    const std::function<void (float)> onChange;
    std::atomic<float> lastValue { 0.0f }; // normalised

    CallbackGuard callbacks;
    CallbackGuard::AsyncUpdate update { callbacks, [this] { deliver(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterCallback)
};
} // namespace vk::pluginCore
