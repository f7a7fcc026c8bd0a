#include "framework/ThreadRules.h"
#include "tests/framework/StateTestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace vk::pluginCore::test
{
namespace
{
/** A processor whose blocks run a given function, as a plug-in's processAudioBlock would. */
class BlockRunningProcessor : public StateTestProcessor
{
public:
    std::function<void()> inBlock;

    void processAudioBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        if (inBlock)
            inBlock();
    }

    void runBlock (bool bypassed)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;

        if (bypassed)
            processBlockBypassed (buffer, midi);
        else
            processBlock (buffer, midi);
    }
};

void onAnotherThread (const std::function<void()>& f)
{
    std::thread thread (f);
    thread.join();
}

class ThreadRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! threadRules::areChecked())
            GTEST_SKIP() << "the thread rules are checked only in the sanitizer builds";

        // The child process runs the test program again up to this test: JUCE's threads
        // never meet a fork.
        GTEST_FLAG_SET (death_test_style, "threadsafe");
    }
};
} // namespace

TEST_F (ThreadRules, MessageThreadOutsideABlockKeepsBothRules)
{
    NURE_ASSERT_MESSAGE_THREAD();
    NURE_ASSERT_NOT_AUDIO_THREAD();

    // After a block (plain or bypassed) the thread is no longer the audio thread.
    BlockRunningProcessor p;
    p.prepareToPlay (48000.0, 64);
    p.runBlock (false);
    p.runBlock (true);
    NURE_ASSERT_MESSAGE_THREAD();
    NURE_ASSERT_NOT_AUDIO_THREAD();
}

TEST_F (ThreadRules, AnotherThreadMayDoWhatIsOnlyForbiddenToTheAudioThread)
{
    onAnotherThread ([] { NURE_ASSERT_NOT_AUDIO_THREAD(); });
}

TEST_F (ThreadRules, MessageThreadOnlyCallFromAnotherThreadAborts)
{
    EXPECT_DEATH (onAnotherThread ([] { NURE_ASSERT_MESSAGE_THREAD(); }),
                  "Thread rule broken: message thread only");
}

TEST_F (ThreadRules, CallsFromInsideABlockBreakTheRules)
{
    // The test's main thread is the message thread, so these are caught by the audio
    // thread's mark alone: a block runs on the audio thread whoever calls it.
    struct Case
    {
        const char* name;
        bool bypassed;
        std::function<void()> call;
        const char* message;
    };

    const Case cases[] = {
        { "not-audio rule, plain block", false, [] { NURE_ASSERT_NOT_AUDIO_THREAD(); }, "never the audio thread" },
        { "message-thread rule, plain block", false, [] { NURE_ASSERT_MESSAGE_THREAD(); }, "message thread only" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_DEATH (
            {
                BlockRunningProcessor p;
                p.prepareToPlay (48000.0, 64);
                p.inBlock = c.call;
                p.runBlock (c.bypassed);
            },
            std::string ("Thread rule broken: ") + c.message);
    }
}

TEST_F (ThreadRules, TheFrameworkCodeChecksItsCallers)
{
    // The rules are checked inside the framework's own library too, not only in code compiled
    // with the test: a wrong call aborts naming the rule and the function.
    struct Case
    {
        const char* name;
        std::function<void (BlockRunningProcessor&)> call;
        const char* message;
    };

    const Case cases[] = {
        { "a preset loaded from another thread",
          [] (BlockRunningProcessor& p) { onAnotherThread ([&p] { p.presetsManager.loadPreset (juce::File()); }); },
          "message thread only: loadPreset" },
        { "a state applied inside an audio block",
          [] (BlockRunningProcessor& p) {
              p.inBlock = [&p] { p.setStateFromXml (juce::XmlElement ("state"), false); };
              p.runBlock (false);
          },
          "never the audio thread: setStateFromXml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_DEATH (
            {
                BlockRunningProcessor p;
                p.prepareToPlay (48000.0, 64);
                c.call (p);
            },
            std::string ("Thread rule broken: ") + c.message);
    }
}
} // namespace vk::pluginCore::test
