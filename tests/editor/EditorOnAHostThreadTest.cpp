// JUCE's VST3 wrapper on Linux opens the plug-in's first window on the host's own thread while
// that thread holds the plug-in's message thread still (a juce::MessageManagerLock), and closes
// it the same way. Such a thread keeps the window's message-thread rules; the checking builds
// abort when one is broken.
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vk::nure
{
TEST (EditorOnAHostThread, OpensAndClosesWhileTheHostThreadHoldsTheMessageThread)
{
    auto processor = test::makeOfflineProcessor();
    std::atomic<bool> done { false };
    juce::Rectangle<int> editorBounds, mainBounds;

    std::thread host ([&] {
        {
            const juce::MessageManagerLock heldStill;
            test::OpenEditor editor (*processor);
            editorBounds = editor->getLocalBounds();
            mainBounds = editor->getMainComponent().getBounds();
        }
        done = true;
    });

    const auto closed = test::pumpMessagesUntil ([&] { return done.load(); });
    host.join();
    ASSERT_TRUE (closed) << "the host thread did not open and close the window in time";

    // The window was set up (its size comes from the processor) and closed as on the message thread.
    EXPECT_EQ (editorBounds, juce::Rectangle<int> (processor->getEditorWidth(), processor->getEditorHeight()));
    EXPECT_EQ (mainBounds, editorBounds);
    EXPECT_TRUE (processor->analysisSuspended.load());
}
} // namespace vk::nure
