// JUCE's VST3 wrapper on Linux opens the plug-in's first window on the host's own thread while
// that thread holds the plug-in's message thread still (a juce::MessageManagerLock), and closes
// it the same way. Such a thread keeps the window's message-thread rules; the checking builds
// abort when one is broken.
#include "processor/Params.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

// Opened on such a thread, the window's parameter callbacks reach it later, on the message
// thread: the view is laid out before it knows its analysis rhythm. It must ask for its
// picture all the same once it does, or the window shows no picture until its next resize. A
// restored session with the ruler shown is one such window (the ruler's place is settled while
// the window opens).
TEST (EditorOnAHostThread, TheViewAsksForItsPictureOnceItsRhythmArrives)
{
    auto processor = test::makeOfflineProcessor();
    processor->prepareToPlay (48000.0, 512);
    test::setParameter (*processor, ParameterIDs::ruler, 1.0f);

    std::unique_ptr<test::OpenEditor> editor;
    std::atomic<bool> opened { false };
    std::thread host ([&] {
        const juce::MessageManagerLock heldStill;
        editor = std::make_unique<test::OpenEditor> (*processor);
        opened = true;
    });

    const auto done = test::pumpMessagesUntil ([&] { return opened.load(); });
    host.join();
    ASSERT_TRUE (done) << "the host thread did not open the window in time";

    (*editor)->addToDesktop (0);
    (*editor)->setVisible (true);

    // The picture asked for is the view's size (no double resolution here).
    const auto& view = (*editor)->getMainComponent().getSpectrogramContainer().getSpectrogram();
    const auto& builder = processor->imageBuilder;
    const auto asked = [&] {
        return view.getHopSize() > 0 && builder.getRequestedImageWidth() == view.getWidth()
               && builder.getRequestedImageHeight() == view.getHeight() && ! view.getLocalBounds().isEmpty();
    };
    EXPECT_TRUE (test::pumpMessagesUntil (asked, 5000))
        << "the view (" << view.getWidth() << " x " << view.getHeight() << ", hop " << view.getHopSize() << ") asked for a picture of "
        << builder.getRequestedImageWidth() << " x " << builder.getRequestedImageHeight();

    editor.reset();
}
} // namespace vk::nure
