// Destruction: an instance removed by the host with its window open, its audio running and
// its context menu showing; and a window closed by the host as the aftermath of a command of
// the plug-in's own window (the host reacts to the parameter change the command made by
// closing the window while the plug-in's callback is still unwinding).
//
// JUCE's hosting lets an instance go only after its editor: the host's editor of either
// format calls into the instance when it is deleted (~VST3PluginWindow calls
// editorBeingDeleted, the LV2 editor asks the instance for its UI link), so the instance is
// removed as hosts built on JUCE do it: the window first, the instance right after. The
// processor going while the host's window stays open is what JUCE's
// LV2 host does at every change of the sample rate (it makes a new instance under the open
// window): see the lifecycle scenario.
#include "tests/host/stress/StressHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <string>

namespace vk::test::stress
{
TEST_P (StressHostTest, Destruction)
{
    const std::string scenario = "destruction (" + formatName() + ")";
    ScenarioWatchdog watchdog (scenario, watchdogSeconds);

    {
        const auto label = scenario + ", removed with its context menu open";
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        HostAudioThread audio (sampleRate, blockSize);
        audio.add (plugin->getInstance(), toneHz, 0.5f);
        audio.start();

        ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
        plugin->resizeEditor (1050, 578);
        ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << label;

        // (Inside JUCE's LV2 host on a display without a window manager the menu may close
        // itself at once, see below: there it may be gone before it is seen.)
        const auto menuShown = host.openContextMenu (*plugin).has_value();
        EXPECT_TRUE (menuShown || GetParam() == HostedFormat::lv2) << label << ": no menu appeared";

        // As a host removes a plug-in: its window and its place in the audio thread in one
        // message callback, then the instance. (JUCE 7.0.5's VST3 hosting frees its shared run
        // loop with its last instance while the round of the message loop that deletes it may
        // still hold one of that run loop's descriptor callbacks: deleting the last instance
        // from inside a message callback crashes the test host itself, whatever the plug-in
        // does. The instance therefore goes between two rounds.)
        bool removed = false;
        juce::MessageManager::callAsync ([&] {
            plugin->closeWindowNow();
            audio.remove (plugin->getInstance());
            removed = true;
        });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return removed; }, threadTimeoutMs)) << label;
        plugin.reset();
        audio.stop();
        host.expectNothingLeft (label);
    }

    // A command of the plug-in's own window changes "freeze"; the host hears of it and closes
    // the window: posted right after the change reached it, or at once, from inside the
    // notification of the command's gesture end (the plug-in's callback is still running).
    enum class Command
    {
        menuItem,
        shiftClick
    };
    enum class Closing
    {
        posted,
        insideGestureEnd
    };
    struct Case
    {
        Command command;
        Closing closing;
        const char* name;
    };
    const Case cases[] = {
        { Command::menuItem, Closing::posted, "the context menu's Freeze, window closed right after" },
        { Command::shiftClick, Closing::posted, "shift-click on the picture, window closed right after" },
        { Command::shiftClick, Closing::insideGestureEnd, "shift-click on the picture, window closed inside the gesture's end" },
    };

    for (const auto& c : cases)
    {
        const auto label = scenario + ", " + c.name;
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        HostAudioThread audio (sampleRate, blockSize);
        audio.add (plugin->getInstance(), toneHz, 0.5f);
        audio.start();

        ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
        plugin->resizeEditor (1050, 578);
        ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs)) << label;

        auto* freeze = plugin->findParameter ("Freeze");
        ASSERT_NE (freeze, nullptr);

        struct Closer : juce::AudioProcessorParameter::Listener
        {
            std::function<void()> close;
            Closing closing = Closing::posted;
            std::atomic<bool> armed { true };

            void parameterValueChanged (int, float) override
            {
                if (closing == Closing::posted && armed.exchange (false))
                    juce::MessageManager::callAsync (close);
            }

            void parameterGestureChanged (int, bool starting) override
            {
                const auto onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                ++(onMessageThread ? gesturesOnMessageThread : gesturesElsewhere);

                if (closing == Closing::insideGestureEnd && ! starting && onMessageThread && armed.exchange (false))
                    close();
            }

            std::atomic<int> gesturesOnMessageThread { 0 }, gesturesElsewhere { 0 };
        } closer;

        bool closed = false;
        closer.closing = c.closing;
        closer.close = [&] {
            if (plugin->isWindowOpen())
            {
                plugin->closeWindowNow(); // from inside the notification
                closed = true;
            }
        };

        if (c.command == Command::menuItem)
        {
            const auto menuAt = host.openContextMenu (*plugin);
            auto menuShowing = menuAt.has_value();

            // (Inside JUCE's LV2 host the menu may be gone before it is seen, see below.)
            if (GetParam() != HostedFormat::lv2)
                ASSERT_TRUE (menuShowing) << label << ": no menu appeared";

            // "Freeze" is the menu's first item, just below where the menu opened: the pointer
            // goes there, then a click (a JUCE menu ignores a release in its first 250 ms).
            const auto firstItem = menuAt.value_or (juce::Point<int>()) + juce::Point<int> (30, 14);
            if (menuShowing)
            {
                host.input.moveTo (host.onScreen (*plugin, firstItem));
                pumpMessagesFor (400);
                menuShowing = plugin->grab().getPixelAt (firstItem.x, firstItem.y + 8) != juce::Colours::black;
            }

            if (! menuShowing && GetParam() == HostedFormat::lv2)
            {
                // JUCE's popup menu closes itself when none of the plug-in's windows has the
                // keyboard focus; inside JUCE's LV2 host on a display without a window manager,
                // the plug-in's window never gets it.
                std::cout << "[   NOTE   ] " << label << ": the menu closed itself at once (no keyboard focus in "
                          << "JUCE's LV2 embedding without a window manager); case left out" << std::endl;
                host.endScenario (plugin, audio, label);
                continue;
            }

            freeze->addListener (&closer);
            host.input.click (host.onScreen (*plugin, firstItem), 1);
        }
        else
        {
            freeze->addListener (&closer);
            host.input.click (host.onScreen (*plugin, plugin->getSpectrogramArea().getCentre()), 1, true);
        }

        const auto reached = pumpMessagesUntil ([&] { return closed || (closer.armed && freeze->getValue() >= 0.5f && c.closing == Closing::insideGestureEnd && closer.gesturesOnMessageThread == 0); },
                                                threadTimeoutMs);
        if (! closed && reached)
        {
            pumpMessagesFor (500);
            if (! closed && closer.gesturesOnMessageThread == 0)
            {
                std::cout << "[   NOTE   ] " << label << ": the host heard of the change but of no gesture on its message thread ("
                          << closer.gesturesElsewhere << " elsewhere); the window is closed right after instead" << std::endl;
                closer.close();
            }
        }
        EXPECT_TRUE (closed) << label << ": the command did not reach the host (freeze " << freeze->getValue() << ")";
        pumpMessagesFor (300);
        freeze->removeListener (&closer);

        EXPECT_TRUE (pumpMessagesUntil ([] { return ! imageThreadRunning(); }, threadTimeoutMs))
            << label << ": \"ima\" still running without a window\n"
            << ProcessThreads::describe();

        // The instance lives on and opens its window again, frozen by the command.
        ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << label;
        EXPECT_GE (freeze->getValue(), 0.5f) << label;
        freeze->setValueNotifyingHost (0.0f);
        EXPECT_TRUE (host.pictureMoves (*plugin)) << label << ": the picture does not come after reopening";

        host.endScenario (plugin, audio, label);
    }
}
} // namespace vk::test::stress
