#include "tests/framework/gui/editor/HeldClock.h"

#include <atomic>

namespace
{
std::atomic<bool> held { false };
std::atomic<juce::int64> heldTime { 0 };
} // namespace

// juce::Time::currentTimeMillis(), a static member without arguments: the same call as a plain
// function returning int64.
extern "C"
{
    juce::int64 __real__ZN4juce4Time17currentTimeMillisEv();

    juce::int64 __wrap__ZN4juce4Time17currentTimeMillisEv()
    {
        return held.load() ? heldTime.load() : __real__ZN4juce4Time17currentTimeMillisEv();
    }
}

namespace vk::test
{
HeldClock::HeldClock (juce::int64 millisecondsSince1970)
{
    jassert (! held.load());
    heldTime = millisecondsSince1970;
    held = true;
}

HeldClock::~HeldClock()
{
    held = false;
}
} // namespace vk::test
