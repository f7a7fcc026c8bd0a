// VST3 and LV2 hosts create the plug-in, save and restore its state and delete it on a thread of
// their own: until a window opens, JUCE's wrappers on Linux run the plug-in's message thread
// elsewhere (a thread of JUCE's). None of that may break a thread rule; the checking builds abort
// when one is broken.
#include "processor/AudioPluginAudioProcessor.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace vk::nure
{
TEST (ProcessorOnAHostThread, IsCreatedRestoredAndDeletedWithoutBreakingAThreadRule)
{
    juce::MemoryBlock saved, savedAgain;

    std::thread host ([&] {
        auto processor = std::make_unique<AudioPluginAudioProcessor>();
        processor->initialise();
        processor->getStateInformation (saved);
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        processor->getStateInformation (savedAgain);
    });
    host.join();

    // What the processor posted to the message thread finds it gone.
    test::pumpMessagesFor (20);

    EXPECT_GT (saved.getSize(), 0u);
    EXPECT_EQ (savedAgain, saved);
}
} // namespace vk::nure
