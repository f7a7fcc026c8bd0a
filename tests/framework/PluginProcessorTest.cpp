/*
 * Tests the shared plugin processor base through StateTestProcessor and a subclass that reports a
 * latency. It covers where the editor size comes from, how parameter bindings deliver values
 * across threads, and how a binding is torn down while its call runs. It also covers when a
 * restored state triggers a reset, how the bypass delay line follows the reported latency and
 * channel count, the version and about texts, and how parameter changes mark the current preset
 * dirty. Cross-thread cases let other threads post work, then pump the message loop on the test's
 * own thread, which is the message thread.
 */
#include "framework/GlobalSettingsIDs.h"
#include "tests/framework/StateTestProcessor.h"
#include "tests/support/BecomesTrueWithin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using vk::pluginCore::test::StateTestProcessor;
namespace ids = vk::pluginCore::GlobalSettingsIDs;

namespace
{
/** A processor base that reports a latency, to see the bypass delay line at work. */
class LatentProcessor : public StateTestProcessor
{
public:
    // Returns the field, so a test can choose the delay line's required length before each
    // prepareToPlay.
    int getMaximumLatencySamples (const juce::dsp::ProcessSpec&) override { return maximumLatency; }
    int maximumLatency = 0;
};

// Runs the message loop for ms milliseconds, so callbacks posted from other threads get delivered.
void pump (int ms = 30)
{
    vk::test::pumpMessagesFor (ms);
}
} // namespace

// A width from the state (editorWidth, -1 meaning none) wins over the stored setting, and the
// stored setting wins over 1050. A stored text counts only if it reads as a positive number: "0",
// "-300" and "wide" fall back to 1050, while " 1200px" yields 1200. In the last case editorWidth
// 800 beats the stored 1400.
TEST (PluginProcessor, EditorSizeComesFromTheStateThenTheSettingsThenTheBuiltInSize)
{
    struct Case
    {
        const char* storedWidth;
        int editorWidth;
        int expected;
    };
    const Case cases[] = {
        { nullptr, -1, 1050 },
        { "0", -1, 1050 },
        { "-300", -1, 1050 },
        { "wide", -1, 1050 },
        { " 1200px", -1, 1200 },
        { "1400", 800, 800 },
    };

    for (const auto& c : cases)
    {
        StateTestProcessor p;
        auto& settings = p.globalSettings.getTree();
        // The stored width is removed before each case and again after it, so no case sees a width
        // that an earlier one stored.
        settings.removeProperty (ids::defaultWidth, nullptr);
        if (c.storedWidth != nullptr)
            settings.setProperty (ids::defaultWidth, c.storedWidth, nullptr);
        p.editorWidth = c.editorWidth;

        EXPECT_EQ (p.getEditorWidth(), c.expected) << (c.storedWidth != nullptr ? c.storedWidth : "(none)");
        settings.removeProperty (ids::defaultWidth, nullptr);
    }

    StateTestProcessor p;
    // With nothing else set, the height is the built-in 900.
    EXPECT_EQ (p.getEditorHeight(), 900);
}

// The window's attachments and the processor's own bindings call back alike.
TEST (PluginProcessor, ParameterBindingsDeliverOnTheMessageThread)
{
    // Both kinds of binding are held as shared_ptr<void>, so one loop drives them alike; dropping
    // the pointer ends the binding.
    struct Case
    {
        const char* binding;
        std::function<std::shared_ptr<void> (StateTestProcessor&, const juce::String& id, std::function<void (float)>)> make;
    };

    const Case cases[] = {
        { "attachment", [] (StateTestProcessor& p, const juce::String& id, std::function<void (float)> f) {
             return std::shared_ptr<void> (p.createParameterAttachment (id, std::move (f)));
         } },
        { "callback", [] (StateTestProcessor& p, const juce::String& id, std::function<void (float)> f) {
             return std::shared_ptr<void> (p.createParameterCallback (id, std::move (f)));
         } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.binding);
        StateTestProcessor p;
        int unknownCalls = 0;
        // An unknown id yields no binding, and its callback must never run; unknownCalls is
        // checked at the end of the case.
        EXPECT_EQ (c.make (p, "nope", [&] (float) { ++unknownCalls; }), nullptr);

        std::vector<float> values;
        auto binding = c.make (p, "speed", [&] (float v) {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            values.push_back (v);
        });
        ASSERT_EQ (values.size(), 1u); // the current value, before the call returns
        // 50 is the value "speed" holds on a fresh processor.
        EXPECT_FLOAT_EQ (values[0], 50.0f);

        // Changes from another thread reach the callback on the message thread, latest value once.
        std::thread automation ([&] { p.setParameter ("speed", 20.0f); p.setParameter ("speed", 30.0f); });
        // The join makes both changes land before any message is pumped, so only one delivery
        // carrying 30 may follow, not one per change.
        automation.join();
        ASSERT_TRUE (vk::test::pumpMessagesUntil ([&] { return values.size() >= 2; }));
        pump(); // only checks that nothing more comes
        ASSERT_EQ (values.size(), 2u);
        EXPECT_FLOAT_EQ (values[1], 30.0f);

        // A change on the message thread reaches it at once.
        p.setParameter ("speed", 40.0f);
        // On the message thread the value is delivered synchronously, before setParameter returns,
        // without pumping.
        ASSERT_EQ (values.size(), 3u);
        EXPECT_FLOAT_EQ (values[2], 40.0f);
        // Pumping afterwards shows the synchronous delivery left no queued duplicate.
        pump();
        EXPECT_EQ (values.size(), 3u);
        EXPECT_EQ (unknownCalls, 0);
    }
}

// The processor's own bindings go with it on the host's thread, at any moment: also while the
// message thread runs a change that automation posted. The destruction waits for that call.
TEST (PluginProcessor, ABindingDestroyedOnAHostThreadWaitsForItsCallUnderWay)
{
    // The second call arrives on the message thread, posted by the automation thread. It starts a
    // host thread that destroys the binding, then waits up to 1000 ms for that destruction. If
    // destruction waits for the running call, destroyed stays false during the wait and becomes
    // true only after the callback returns.
    StateTestProcessor p;
    std::unique_ptr<vk::pluginCore::ParameterCallback> binding;
    std::atomic<bool> destroyed { false };
    std::atomic<bool> destroyedDuringTheCall { false };
    std::thread host;
    int calls = 0;

    binding = p.createParameterCallback ("speed", [&] (float) {
        if (++calls != 2) // the first brings the current value
            return;
        host = std::thread ([&] {
            binding.reset();
            destroyed = true;
        });
        // The wait is bounded, so the callback returns even though the host thread stays blocked;
        // pumpMessagesUntil then sees destroyed.
        destroyedDuringTheCall = vk::test::becomesTrueWithin (destroyed, 1000);
    });

    std::thread automation ([&] { p.setParameter ("speed", 20.0f); });
    automation.join();

    EXPECT_TRUE (vk::test::pumpMessagesUntil ([&] { return destroyed.load(); }));
    host.join();
    EXPECT_FALSE (destroyedDuringTheCall.load()) << "the binding was destroyed while its call ran";
    EXPECT_EQ (calls, 2);
}

// A restore only marks a reset as pending; the first processed block performs it. Two blocks
// therefore give one reset, not two.
TEST (PluginProcessor, StateRestoreResetsOnceOnTheNextBlock)
{
    StateTestProcessor p;
    p.prepareToPlay (48000.0, 16);
    p.restoreState (p.saveState());
    p.runOneBlock();
    p.runOneBlock();
    EXPECT_EQ (p.resetCount.load(), 1);
}

// The line is sized from maximumLatency (64) at preparation, and the latency of 5 is set
// afterwards. Output sample i is input sample i-5, with zeros first: sample 4 is 0, sample 5 is
// input 0 (1+100·ch), and sample 31 is input 26 (27+100·ch).
TEST (PluginProcessor, BypassDelaysByTheReportedLatency)
{
    LatentProcessor p;
    p.maximumLatency = 64;
    p.prepareToPlay (48000.0, 32);
    p.setLatencySamples (5);

    juce::AudioBuffer<float> buffer (2, 32);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 32; ++i)
            buffer.setSample (ch, i, (float) (i + 1 + 100 * ch));
    juce::MidiBuffer midi;
    p.processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (buffer.getSample (ch, 4), 0.0f);
        EXPECT_EQ (buffer.getSample (ch, 5), (float) (1 + 100 * ch));
        EXPECT_EQ (buffer.getSample (ch, 31), (float) (27 + 100 * ch));
    }

    // A smaller requirement keeps the line (and its capacity); it is cleared again.
    p.maximumLatency = 8;
    p.prepareToPlay (48000.0, 32);
    // The latency of 20 exceeds the new maximum of 8, but the line keeps its earlier capacity of
    // 64. The delay is therefore a full 20 samples, and index 19 holds zero rather than samples
    // left over from the first block.
    p.setLatencySamples (20);
    juce::AudioBuffer<float> ones (2, 32);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 32; ++i)
            ones.setSample (ch, i, 1.0f);
    p.processBlockBypassed (ones, midi);
    EXPECT_EQ (ones.getSample (0, 19), 0.0f);
    EXPECT_EQ (ones.getSample (0, 20), 1.0f);
}

// The line is rebuilt when a later preparation needs a longer delay: a delay beyond the old
// line's capacity would otherwise be cut to it.
TEST (PluginProcessor, BypassDelayLineGrowsForALargerLatency)
{
    // The first preparation sizes the line for 8 samples, the second for 40. With a latency of 40,
    // sample 40 is input 0 (1), sample 63 is input 23 (24), and sample 39 is still zero.
    LatentProcessor p;
    p.maximumLatency = 8;
    p.prepareToPlay (48000.0, 64);
    p.maximumLatency = 40;
    p.prepareToPlay (48000.0, 64);
    p.setLatencySamples (40);

    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, (float) (i + 1));
    juce::MidiBuffer midi;
    p.processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (buffer.getSample (ch, 39), 0.0f) << ch;
        EXPECT_EQ (buffer.getSample (ch, 40), 1.0f) << ch;
        EXPECT_EQ (buffer.getSample (ch, 63), 24.0f) << ch;
    }
}

// The line has the channels of the layout it was prepared for; a bypassed block with more
// channels delays those and passes the others unchanged.
TEST (PluginProcessor, BypassWithMoreChannelsThanPreparedDelaysOnlyThePreparedOnes)
{
    LatentProcessor p;
    p.maximumLatency = 16;
    // The bus layout is set before preparation, so the delay line gets one channel. With a delay
    // of 3, channel 0 gives 0 at index 2, input 0 at index 3, and input 28 (29) at index 31.
    p.setPlayConfigDetails (1, 1, 48000.0, 32); // one channel
    p.prepareToPlay (48000.0, 32);
    p.setLatencySamples (3);

    juce::AudioBuffer<float> buffer (4, 32);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 32; ++i)
            buffer.setSample (ch, i, (float) (i + 1 + 100 * ch));
    juce::MidiBuffer midi;
    p.processBlockBypassed (buffer, midi);

    EXPECT_EQ (buffer.getSample (0, 2), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 3), 1.0f);
    EXPECT_EQ (buffer.getSample (0, 31), 29.0f);
    for (int ch = 1; ch < 4; ++ch)
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), (float) (i + 1 + 100 * ch)) << "channel " << ch << " sample " << i;
}

// Beta texts: the spaced form gets " beta", the compact form "beta", and a non-zero beta number is
// appended to each. The about text shows a " Beta" line and the spaced version followed by two
// spaces and "(".
TEST (PluginProcessor, BetaVersionTexts)
{
    struct BetaProcessor : StateTestProcessor
    {
        bool isBeta() override { return true; }
        int getBetaNumber() override { return number; }
        int number = 0;
    };

    BetaProcessor p;
    EXPECT_EQ (p.getVersionString (false), "1.1.0 beta");
    EXPECT_EQ (p.getVersionString (true), "1.1.0beta");
    p.number = 3;
    EXPECT_EQ (p.getVersionString (false), "1.1.0 beta 3");
    EXPECT_EQ (p.getVersionString (true), "1.1.0beta3");
    EXPECT_TRUE (p.getAboutText().contains (" Beta \n\n")) << p.getAboutText();
    EXPECT_TRUE (p.getAboutText().contains ("1.1.0 beta 3  (")) << p.getAboutText();
}

// Without a beta, the compact and spaced version texts are identical.
TEST (PluginProcessor, VersionAndTagTexts)
{
    StateTestProcessor p;
    EXPECT_EQ (p.getVersionString (false), "1.1.0");
    EXPECT_EQ (p.getVersionString (true), "1.1.0");
    EXPECT_EQ (p.getXmlTagName(), "Nure");
    EXPECT_EQ (p.getCompanyName(), "Vaskor");
    EXPECT_TRUE (p.getAboutText().startsWith ("Nure - "));
    EXPECT_TRUE (p.getAboutText().contains ("1.1.0  ("));
}

// setDirty(false) is followed by a pump, so its own notification is delivered and cleared before
// the two changes. The two changes must produce exactly one "dirty" event.
TEST (PluginProcessor, FirstParameterChangeMarksThePresetDirtyOnce)
{
    StateTestProcessor p;
    vk::pluginCore::test::RecordingPresetsListener listener;
    p.presetsManager.addListener (&listener);
    p.presetsManager.setDirty (false);
    pump (60);
    listener.events.clear();

    p.setParameter ("speed", 10.0f);
    p.setParameter ("speed", 11.0f);
    pump (60);
    EXPECT_EQ (listener.events, juce::StringArray { "dirty" });
    p.presetsManager.removeListener (&listener);
}
