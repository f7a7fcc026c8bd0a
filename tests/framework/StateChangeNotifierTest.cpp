// The processor base tells the host when the user changed the state it saves (JUCE's
// updateHostDisplay with non-parameter state changed, which the wrappers send as the format's
// "state changed" notice), and only then: never for the host's own changes.
#include "tests/framework/StateTestProcessor.h"
#include "tests/support/BecomesTrueWithin.h"
#include "tests/support/HostRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace vk::pluginCore::test
{
namespace
{
class StateChangeNotifierTest : public testing::Test
{
protected:
    /** Waits until nothing is waiting to be told to the host. */
    void settle()
    {
        EXPECT_TRUE (pumpMessagesUntil ([this] { return processor.stateChangeNotifier.isSettled(); }))
            << "the notifier never settled";
    }

    /** The number of notices the host got for what action did. */
    int noticesFor (const std::function<void()>& action)
    {
        settle();
        host.stateChangeNotices = 0;
        action();
        settle();
        return host.stateChangeNotices.load();
    }

    /** A parameter changed as a control of the window changes it: inside a gesture. */
    void changeAsTheWindowDoes (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }

    juce::ValueTree uiView() { return processor.settingsTree.getChildWithName ("UIVIEW"); }

    juce::File presetFile (const juce::String& name)
    {
        return juce::File (processor.presetsManager.getFolders().userPresetsFolder).getChildFile (name + ".vkpreset");
    }

    StateTestProcessor processor;
    vk::test::HostRecorder host { processor };
};

/** A host's side of the notices: calls the function once, on the first notice that the state
    changed, from inside that notice. */
class HostReactingToTheNotice : public juce::AudioProcessorListener
{
public:
    HostReactingToTheNotice (juce::AudioProcessor& p, std::function<void()> reaction)
        : processor (p), react (std::move (reaction))
    {
        processor.addListener (this);
    }

    ~HostReactingToTheNotice() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged && react != nullptr)
            std::exchange (react, nullptr)();
    }

private:
    juce::AudioProcessor& processor;
    std::function<void()> react;
};

/** A second notifier on the fixture's processor, made and destroyed by the test, whose view of
    the state the test gives: it counts the checks (the first is made when it starts listening). */
std::unique_ptr<StateChangeNotifier> makeNotifier (StateTestProcessor& processor, std::function<juce::String (int check)> describe)
{
    auto notifier = std::make_unique<StateChangeNotifier> (processor);
    notifier->startListening (processor.settingsTree, processor.dataTree, processor.presetsManager,
                              [describe, checks = 0]() mutable { return describe (++checks); });
    return notifier;
}
} // namespace

TEST_F (StateChangeNotifierTest, EveryChangeTheUserMakesReachesTheHostOnce)
{
    struct Case
    {
        const char* what;
        std::function<void()> action;
    };

    const Case cases[] = {
        { "a parameter changed by a control (inside a gesture)",
          [this] { changeAsTheWindowDoes ("speed", 20.0f); } },
        { "a control dragged through many values", [this] {
             auto* speed = processor.apvts.getParameter ("speed");
             speed->beginChangeGesture();
             for (int i = 0; i <= 20; ++i)
                 speed->setValueNotifyingHost ((float) i / 20.0f);
             speed->endChangeGesture();
         } },
        { "the view state (clean view switched)", [this] { uiView().setProperty ("CLEAN_VIEW_MODE", true, nullptr); } },
        { "a size of the view state", [this] { uiView().setProperty ("NORMAL_BOUNDS", "0 0 1200 660", nullptr); } },
        { "a tree added to the settings", [this] { processor.settingsTree.appendChild (juce::ValueTree ("EXTRA"), nullptr); } },
        { "the plug-in's data", [this] { processor.dataTree.setProperty ("something", 1, nullptr); } },
        { "a preset saved", [this] { processor.presetsManager.writePresetFile (presetFile ("saved"), false); } },
        { "a preset saved under a new name and loaded", [this] {
             processor.presetsManager.writePresetFile (presetFile ("saved as"), true);
         } },
        { "a preset loaded", [this] { processor.presetsManager.loadPreset (presetFile ("to load")); } },
        { "another part of the saved state (the window's size)", [this] {
             processor.editorWidth = 1300;
             processor.stateChangeNotifier.stateChanged();
         } },
    };

    ASSERT_TRUE (processor.presetsManager.writePresetFile (presetFile ("to load"), false));

    for (const auto& c : cases)
        EXPECT_EQ (noticesFor ([&] { c.action(); }), 1) << c.what;
}

TEST_F (StateChangeNotifierTest, TheHostsOwnChangesAreNotReportedBack)
{
    // A state saved with other values everywhere: parameters, the locked "freeze" (put back
    // inside a gesture while it is applied), the view state, the data and a dirty preset.
    StateTestProcessor other;
    other.setParameter ("speed", 80.0f);
    other.setParameter ("freeze", 1.0f);
    other.settingsTree.getChildWithName ("UIVIEW").setProperty ("CLEAN_VIEW_MODE", true, nullptr);
    other.dataTree.setProperty ("something", 2, nullptr);
    const auto otherPreset = juce::File (other.presetsManager.getFolders().userPresetsFolder).getChildFile ("other.vkpreset");
    ASSERT_TRUE (other.presetsManager.writePresetFile (otherPreset, false));
    other.setParameter ("floor", -50.0f);
    const auto otherState = other.saveState();
    const auto ownState = processor.saveState();

    struct Case
    {
        const char* what;
        std::function<void()> action;
    };

    const Case cases[] = {
        { "automation on the message thread (no gesture)", [this] { processor.setParameter ("speed", 30.0f); } },
        { "automation on the audio thread", [this] {
             std::thread audio ([&] { processor.setParameter ("speed", 40.0f); });
             audio.join();
         } },
        { "the host saving the state", [this] { processor.saveState(); } },
        { "the host restoring a state", [&] { processor.restoreState (otherState); } },
        { "the host restoring the first state again, from a thread of its own (LV2 allows that)", [&] {
             std::thread hostThread ([&] { processor.restoreState (ownState); });
             hostThread.join();
         } },
        { "a gesture that changes nothing (a click on the control already on)", [this] {
             auto* ruler = processor.apvts.getParameter ("ruler");
             ruler->beginChangeGesture();
             ruler->endChangeGesture();
         } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noticesFor ([&] { c.action(); }), 0) << c.what;

    // The last restore took: the notices were not missed for want of a change.
    EXPECT_FLOAT_EQ (processor.getParameter ("speed"), 50.0f);
    EXPECT_FALSE ((bool) uiView().getProperty ("CLEAN_VIEW_MODE", false));
}

// A host's window may pass the editor through sizes while it opens (Ardour gives a VST3 window
// 181 x 100 for a moment), which the view state records; what stands once things are quiet is
// what counts.
TEST_F (StateChangeNotifierTest, AChangeUndoneAtOnceSaysNothing)
{
    EXPECT_EQ (noticesFor ([this] { uiView().setProperty ("NORMAL_BOUNDS", "0 0 1050 578", nullptr); }), 1);
    EXPECT_EQ (noticesFor ([this] {
                   uiView().setProperty ("NORMAL_BOUNDS", "0 0 181 100", nullptr);
                   uiView().setProperty ("NORMAL_BOUNDS", "0 0 1050 578", nullptr);
               }),
               0);

    // The same with the size of the window, which is told of by whoever stores it.
    EXPECT_EQ (noticesFor ([this] {
                   const auto width = processor.editorWidth;
                   processor.editorWidth = 181;
                   processor.stateChangeNotifier.stateChanged();
                   processor.editorWidth = width;
                   processor.stateChangeNotifier.stateChanged();
               }),
               0);

    // A parameter moved and put back by the window is told of all the same: the user touched it.
    EXPECT_EQ (noticesFor ([this] {
                   changeAsTheWindowDoes ("speed", 10.0f);
                   changeAsTheWindowDoes ("speed", 50.0f);
               }),
               1);
}

TEST_F (StateChangeNotifierTest, AChangeWaitingToBeReportedIsDroppedWhenTheHostSetsAState)
{
    const auto state = processor.saveState();
    EXPECT_EQ (noticesFor ([&] {
                   changeAsTheWindowDoes ("speed", 70.0f);
                   processor.restoreState (state);
               }),
               0);
    EXPECT_FLOAT_EQ (processor.getParameter ("speed"), 50.0f);
}

// Hosts remove a plug-in on a thread of their own at any moment, so also while the message
// thread is checking, after the quiet period, whether the state changed (a window closed a
// moment ago starts one). The removal waits until the check is over, which finds the notifier
// whole and tells the host.
TEST_F (StateChangeNotifierTest, TheHostRemovingItWaitsForACheckUnderWay)
{
    std::unique_ptr<StateChangeNotifier> notifier;
    std::atomic<bool> removed { false };
    std::atomic<bool> removedDuringTheCheck { false };
    std::thread hostThread;

    notifier = makeNotifier (processor, [&] (int check) {
        if (check == 2)
        {
            hostThread = std::thread ([&] {
                notifier.reset();
                removed = true;
            });
            removedDuringTheCheck = vk::test::becomesTrueWithin (removed, 1000);
        }
        return juce::String (check);
    });

    host.stateChangeNotices = 0;
    notifier->stateChanged();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return removed.load(); }));
    hostThread.join();

    EXPECT_FALSE (removedDuringTheCheck.load()) << "the notifier was removed while its check ran";
    EXPECT_EQ (host.stateChangeNotices.load(), 1);
}

// A host's message thread may wait, inside the notice, for the thread that is removing the
// plug-in (its own lock, held while it deletes the plug-in). Waiting for the notice to end would
// then never end: the removal goes ahead after a bounded wait.
TEST_F (StateChangeNotifierTest, ANoticeThatWaitsForTheRemovalDoesNotHoldItUpForGood)
{
    std::unique_ptr<StateChangeNotifier> notifier = makeNotifier (processor, [] (int check) { return juce::String (check); });
    std::atomic<bool> removed { false };
    std::atomic<bool> removedWhileTheNoticeWaited { false };
    std::thread hostThread;

    HostReactingToTheNotice waitingHost (processor, [&] {
        hostThread = std::thread ([&] {
            notifier.reset();
            removed = true;
        });
        removedWhileTheNoticeWaited = vk::test::becomesTrueWithin (removed, 30000);
    });

    notifier->stateChanged();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return removed.load(); }, 40000));
    if (hostThread.joinable())
        hostThread.join();

    EXPECT_TRUE (removedWhileTheNoticeWaited.load()) << "the removal waited for the notice for good";
}

// A change that is still waiting to be told (the call posted to the message thread, or the
// quiet period running) when the host removes the plug-in is never told, whichever thread
// removes it: the message thread, a thread of the host's, or one that holds the message thread
// still (JUCE's message manager lock, as JUCE's VST3 wrapper does for windows).
TEST_F (StateChangeNotifierTest, AChangeWaitingToBeToldIsDroppedWhenTheHostRemovesIt)
{
    enum class Waiting
    {
        postedCall,
        quietPeriod
    };
    enum class Remover
    {
        messageThread,
        hostThread,
        hostThreadHoldingTheMessageThread
    };

    for (const auto waiting : { Waiting::postedCall, Waiting::quietPeriod })
        for (const auto remover : { Remover::messageThread, Remover::hostThread, Remover::hostThreadHoldingTheMessageThread })
        {
            const char* const removers[] = { "the message thread", "a host thread", "a host thread holding the message thread" };
            SCOPED_TRACE (juce::String (waiting == Waiting::postedCall ? "a posted call" : "the quiet period") + " waiting, removed on "
                          + removers[(int) remover]);
            settle();
            host.stateChangeNotices = 0;
            std::atomic<int> checks { 0 };
            auto notifier = makeNotifier (processor, [&checks] (int check) {
                checks = check;
                return juce::String (check);
            });

            notifier->stateChanged();
            if (waiting == Waiting::quietPeriod)
            {
                ASSERT_TRUE (vk::test::handlePendingMessages());
            }

            std::atomic<bool> removed { false };
            if (remover == Remover::messageThread)
            {
                notifier.reset();
                removed = true;
            }
            else
            {
                std::thread hostThread ([&] {
                    std::unique_ptr<juce::MessageManagerLock> holdingTheMessageThread;
                    if (remover == Remover::hostThreadHoldingTheMessageThread)
                        holdingTheMessageThread = std::make_unique<juce::MessageManagerLock>();
                    notifier.reset();
                    removed = true;
                });
                EXPECT_TRUE (pumpMessagesUntil ([&] { return removed.load(); }));
                hostThread.join();
            }

            // Twice the quiet period: what was waiting would have been told by then.
            pumpMessagesFor (2 * StateChangeNotifier::quietPeriodMs);
            EXPECT_EQ (checks.load(), 1) << "the state was checked after the removal";
            EXPECT_EQ (host.stateChangeNotices.load(), 0);
        }
}
} // namespace vk::pluginCore::test
