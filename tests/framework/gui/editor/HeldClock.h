#pragma once

#include <juce_core/juce_core.h>

namespace vk::test
{
/** While it lives, juce::Time::currentTimeMillis() answers this fixed time wherever it is called
    from outside JUCE's core module (the framework's update schedule reads it so): the window
    test program is linked with --wrap for that function. A schedule can then be tested at its
    exact boundary, which a running clock passes before the code under test reads it.
    Message thread; one at a time. */
class HeldClock
{
public:
    explicit HeldClock (juce::int64 millisecondsSince1970);
    ~HeldClock();

    HeldClock (const HeldClock&) = delete;
    HeldClock& operator= (const HeldClock&) = delete;
};
} // namespace vk::test
