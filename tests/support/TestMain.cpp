#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test program runs with a temporary home folder and an initialised JUCE
// message manager; the test body itself runs on the message thread.
int main (int argc, char** argv)
{
    vk::test::useAllocatedDisplay();
    vk::test::installTestHome();
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    vk::test::removeTestHome();
    return result;
}
