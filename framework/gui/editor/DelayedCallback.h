#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace tamoril
{
/** Calls a function once, a given time after its timer is started.

    Idle until the owner calls startTimer (delay in milliseconds); each start gives exactly
    one call, and a restart before the call moves it later. stopTimer cancels a pending call.

    Message thread only: started, stopped and destroyed there; the function runs there.
*/
class DelayedCallback : public juce::Timer
{
public:
    /** Takes the function over; the timer is not started. The function should not be empty
        (an empty one is never called). */
    explicit DelayedCallback (std::function<void()> functionToCall);
    ~DelayedCallback() override;

    void timerCallback() override;

private:
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayedCallback)
};
} // namespace tamoril
