#pragma once

#include <juce_events/juce_events.h>

namespace vk::pluginCore
{
/** Holds JUCE's message thread still from another thread for as long as it exists (JUCE's
    message manager lock), so that nothing of the plug-in runs there meanwhile: no timer, posted
    call or asynchronous update, JUCE's own included.

    The wait for the message thread is bounded: a host whose message thread is itself waiting for
    the calling thread would otherwise hang for good. After waitBoundMs the caller goes ahead
    without the hold (isHolding says so), as it would without a message thread.

    Thread: any but the audio thread. On the message thread, on a thread that already holds it,
    and without a message manager it holds nothing and returns at once.
*/
class MessageThreadHold
{
public:
    MessageThreadHold();
    ~MessageThreadHold();

    /** Whether the message thread is held still. */
    bool isHolding() const noexcept { return locked; }

    static constexpr int waitBoundMs = 2000;

private:
    juce::MessageManager::Lock lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
} // namespace vk::pluginCore
