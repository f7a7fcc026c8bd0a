#include "framework/gui/editor/DelayedCallback.h"

namespace tamoril
{
DelayedCallback::DelayedCallback (std::function<void()> functionToCall)
    : callback (std::move (functionToCall))
{
    jassert (callback != nullptr);
}

DelayedCallback::~DelayedCallback()
{
    stopTimer();
}

void DelayedCallback::timerCallback()
{
    // Stopped first, so the function may start the timer again for another call.
    stopTimer();

    if (callback)
        callback();
}
} // namespace tamoril
