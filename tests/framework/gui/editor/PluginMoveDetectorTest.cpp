#include "framework/gui/editor/PluginMoveDetector.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/X11TestWindows.h"

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using vk::pluginCore::PluginMoveDetector;
namespace x11 = vk::test::x11;

namespace
{
/** Writes every report down as a short word: "moved", "other in front", "we are in front",
    "even" or "not even". */
struct RecordingListener : public PluginMoveDetector::Listener
{
    explicit RecordingListener (const PluginMoveDetector*& expectedDetector) : detector (expectedDetector) {}

    void pluginWindowMoved (PluginMoveDetector* d) override { record (d, "moved"); }

    void foregroundProcessChanged (PluginMoveDetector* d, bool otherProcessInFront) override
    {
        record (d, otherProcessInFront ? "other in front" : "we are in front");
    }

    void evenIntegerScaleChanged (PluginMoveDetector* d, bool isEven) override { record (d, isEven ? "even" : "not even"); }

    void record (PluginMoveDetector* d, const char* what)
    {
        EXPECT_EQ (d, detector) << "every report names the detector that sends it";
        events.push_back (what);
    }

    std::vector<std::string> take() { return std::exchange (events, {}); }

    const PluginMoveDetector*& detector;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class PluginMoveDetectorTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (x11::isAvailable()) << "window tests need an X display"; }

    void TearDown() override
    {
        detector.reset();
        editor.reset();
        hostContent.reset();

        if (hostWindow != 0)
            x11::destroyWindow (hostWindow);

        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    /** An editor alone in a desktop window of its own. */
    void openOnDesktop (juce::Rectangle<int> bounds)
    {
        editor = std::make_unique<x11::DesktopWindow> (bounds);
    }

    /** An editor inside a JUCE window embedded in a host's bare X window, as a plug-in's
        window sits in a host: the editor is a child of the embedded top-level component. */
    void openInHost (juce::Rectangle<int> hostBounds)
    {
        hostWindow = x11::createBareWindow (hostBounds);
        hostContent = std::make_unique<x11::DesktopWindow> (juce::Rectangle<int> { 0, 0, 400, 300 }, hostWindow);
        editor = std::make_unique<juce::Component>();
        editor->setBounds (0, 0, 400, 300);
        hostContent->addAndMakeVisible (*editor);
    }

    /** The detector on the editor, polled only by hand (its own timer stopped), with the
        listener registered. */
    void startDetector()
    {
        detector = std::make_unique<PluginMoveDetector> (*editor);
        detector->stopTimer();
        detectorAddress = detector.get();
        detector->addListener (&listener);
    }

    /** One 59 ms poll, run by hand; it must keep any X error to itself. */
    void tick()
    {
        x11::sync();
        const auto errorsBefore = errors.count();
        detector->timerCallback();
        x11::sync();
        EXPECT_EQ (errors.count(), errorsBefore) << "an X error escaped the poll";
    }

    x11::ErrorCounter errors;
    unsigned long hostWindow = 0;
    std::unique_ptr<x11::DesktopWindow> hostContent;
    std::unique_ptr<juce::Component> editor;
    std::unique_ptr<PluginMoveDetector> detector;
    const PluginMoveDetector* detectorAddress = nullptr;
    RecordingListener listener { detectorAddress };
};
} // namespace

TEST_F (PluginMoveDetectorTest, ConstructionRecordsTheStateAndANewListenerLearnsTheScaleFirst)
{
    openOnDesktop ({ 120, 80, 300, 200 });
    startDetector();

    // The constructor's own poll found the window away from (0, 0); only addListener reported.
    EXPECT_EQ (listener.take(), Events { "not even" });

    tick();
    EXPECT_EQ (listener.take(), Events {});
}

TEST_F (PluginMoveDetectorTest, AMoveOfTheHostWindowIsSeenThroughTheEmbeddedWindow)
{
    openInHost ({ 200, 150, 400, 300 });
    startDetector();
    listener.take();

    tick();
    EXPECT_EQ (listener.take(), Events {});

    // The host moves its own window; the plug-in's window stays put inside it.
    x11::moveWindow (hostWindow, 350, 260);
    tick();
    EXPECT_EQ (listener.take(), Events { "moved" });

    tick();
    EXPECT_EQ (listener.take(), Events {}) << "one move, one report";

    x11::moveWindow (hostWindow, 351, 260);
    tick();
    EXPECT_EQ (listener.take(), Events { "moved" });
}

TEST_F (PluginMoveDetectorTest, MovesWhileAnotherProcessIsInFrontAreReportedOnReturn)
{
    openInHost ({ 200, 150, 400, 300 });
    const auto otherApplication = x11::createBareWindow ({ 700, 100, 200, 200 });
    x11::setProcessId (otherApplication, (long) ::getpid() + 1);
    startDetector();
    listener.take();

    const x11::ActiveWindowScope activeWindowScope;
    x11::setActiveWindow (otherApplication);
    tick();
    EXPECT_EQ (listener.take(), Events { "other in front" });

    x11::moveWindow (hostWindow, 300, 300);
    tick();
    tick();
    EXPECT_EQ (listener.take(), Events {}) << "no moves while another process is in front";

    x11::setActiveWindow (x11::nativeWindowOf (*hostContent)); // our own window, our process id
    tick();
    EXPECT_EQ (listener.take(), (Events { "we are in front", "moved" }));

    tick();
    EXPECT_EQ (listener.take(), Events {});

    // No active window, or no window manager at all, counts as in front: nothing changes.
    x11::setActiveWindow (0);
    tick();
    x11::deleteActiveWindow();
    tick();
    EXPECT_EQ (listener.take(), Events {});

    x11::destroyWindow (otherApplication);
}

TEST_F (PluginMoveDetectorTest, TheTimerPollsByItself)
{
    openInHost ({ 200, 150, 400, 300 });
    detector = std::make_unique<PluginMoveDetector> (*editor);
    detectorAddress = detector.get();
    detector->addListener (&listener);
    listener.take();

    x11::moveWindow (hostWindow, 420, 330);
    EXPECT_TRUE (vk::test::pumpMessagesUntil ([this] { return ! listener.events.empty(); }, 5000));
    EXPECT_EQ (listener.take(), Events { "moved" });
}

TEST_F (PluginMoveDetectorTest, AWindowAtTheOriginIsNotAMoveAndItsScaleWaitsForOne)
{
    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    openOnDesktop ({ 0, 0, 300, 200 });
    startDetector();
    EXPECT_EQ (listener.take(), Events { "not even" }) << "the scale is first tested on a move";

    tick();
    EXPECT_EQ (listener.take(), Events {});

    editor->setTopLeftPosition (10, 10);
    tick();
    EXPECT_EQ (listener.take(), (Events { "moved", "even" }));
}

TEST_F (PluginMoveDetectorTest, AScaleChangeWaitsForTheNextMove)
{
    openOnDesktop ({ 120, 80, 300, 200 });
    startDetector();
    listener.take();

    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    tick();
    EXPECT_EQ (listener.take(), Events {});

    editor->setTopLeftPosition (100, 60);
    tick();
    EXPECT_EQ (listener.take(), (Events { "moved", "even" }));
}

TEST_F (PluginMoveDetectorTest, EvenScaleStateAtEachGlobalScale)
{
    struct Case
    {
        float globalScale;
        bool even;
    };

    for (const auto c : { Case { 1.0f, false }, Case { 1.5f, false }, Case { 2.0f, true }, Case { 3.0f, false },
                          Case { 4.0f, true } })
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (c.globalScale);
        openOnDesktop ({ 60, 40, 200, 100 });
        startDetector();

        // Learnt by the constructor's poll, told to the listener inside addListener.
        EXPECT_EQ (listener.take(), Events { c.even ? "even" : "not even" }) << "global scale " << c.globalScale;

        // A listener added later hears the same at once.
        RecordingListener late { detectorAddress };
        detector->addListener (&late);
        EXPECT_EQ (late.take(), Events { c.even ? "even" : "not even" }) << "global scale " << c.globalScale;
        detector->removeListener (&late);

        TearDown();
    }
}

TEST_F (PluginMoveDetectorTest, RemovedListenersHearNothing)
{
    openInHost ({ 200, 150, 400, 300 });
    startDetector();
    listener.take();
    detector->removeListener (&listener);

    x11::moveWindow (hostWindow, 10, 10);
    tick();
    EXPECT_EQ (listener.take(), Events {});
}

namespace
{
/** Writes its name into a log shared with other listeners whenever it hears of a move; it can
    act on the detector from inside the report. */
struct NamedListener : public PluginMoveDetector::Listener
{
    NamedListener (std::string listenerName, Events& sharedLog) : name (std::move (listenerName)), log (sharedLog) {}

    void pluginWindowMoved (PluginMoveDetector* d) override
    {
        log.push_back (name);

        if (onMove)
            onMove (*d);
    }

    void foregroundProcessChanged (PluginMoveDetector*, bool) override {}
    void evenIntegerScaleChanged (PluginMoveDetector*, bool) override {}

    std::string name;
    Events& log;
    std::function<void (PluginMoveDetector&)> onMove;
};
} // namespace

TEST_F (PluginMoveDetectorTest, ListenersHearInTheOrderTheyWereAdded)
{
    openOnDesktop ({ 120, 80, 300, 200 });
    startDetector();

    Events log;
    NamedListener first ("first", log), second ("second", log), third ("third", log);
    for (auto* l : { &first, &second, &third })
        detector->addListener (l);

    editor->setTopLeftPosition (100, 60);
    tick();
    EXPECT_EQ (log, (Events { "first", "second", "third" }));

    // Removing one keeps the order of the others; one added again goes to the end.
    log.clear();
    detector->removeListener (&first);
    detector->addListener (&first);
    editor->setTopLeftPosition (140, 60);
    tick();
    EXPECT_EQ (log, (Events { "second", "third", "first" }));
}

TEST_F (PluginMoveDetectorTest, AListenerChangingTheListDuringAReport)
{
    openOnDesktop ({ 120, 80, 300, 200 });
    startDetector();

    Events log;
    NamedListener first ("first", log), second ("second", log), third ("third", log), late ("late", log);
    for (auto* l : { &first, &second, &third })
        detector->addListener (l);

    // The first drops the second and brings in another: the dropped one hears nothing more,
    // the new one hears from the next report on.
    first.onMove = [&] (PluginMoveDetector& d) {
        d.removeListener (&second);
        d.addListener (&late);
        first.onMove = nullptr;
    };

    editor->setTopLeftPosition (100, 60);
    tick();
    EXPECT_EQ (log, (Events { "first", "third" }));

    log.clear();
    editor->setTopLeftPosition (140, 60);
    tick();
    EXPECT_EQ (log, (Events { "first", "third", "late" }));
}
