#include "framework/gui/editor/GuiUtils.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/X11TestWindows.h"

#include <gtest/gtest.h>

#include <functional>

namespace vk::pluginCore::GuiUtils
{
struct ComponentVisibilityObserverTestAccess
{
    static juce::Timer& pollTimer (ComponentVisibilityObserver& o) { return o.getPollTimer(); }
};
} // namespace vk::pluginCore::GuiUtils

using vk::pluginCore::GuiUtils::ComponentVisibilityObserver;
using vk::pluginCore::GuiUtils::ComponentVisibilityObserverTestAccess;
namespace x11 = vk::test::x11;

namespace
{
/** A view inside a window of its own (on the desktop, or in a host's window), with an
    observer on the view that records every report. */
class VisibilityObserverTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (x11::isAvailable()) << "window tests need an X display"; }

    void observe (unsigned long hostWindow = 0, bool useRealTimer = false)
    {
        window = std::make_unique<x11::DesktopWindow> (juce::Rectangle<int> { 100, 100, 300, 200 }, hostWindow);
        view = std::make_unique<juce::Component>();
        view->setBounds (10, 10, 100, 50);
        window->addAndMakeVisible (*view);

        observer = std::make_unique<ComponentVisibilityObserver> (*view);
        observer->onVisibilityChanged = [this] (bool showing) { reports.push_back (showing); };

        if (! useRealTimer)
            ComponentVisibilityObserverTestAccess::pollTimer (*observer).stopTimer();
    }

    /** One 40 ms poll, run by hand. It asks the X server about a window that may be gone
        and must keep any error of that to itself. */
    void tick()
    {
        x11::sync();
        const auto errorsBefore = errors.count();
        ComponentVisibilityObserverTestAccess::pollTimer (*observer).timerCallback();
        x11::sync();
        EXPECT_EQ (errors.count(), errorsBefore) << "an X error escaped the poll";
    }

    /** The reports since the last call. */
    std::vector<bool> takeReports() { return std::exchange (reports, {}); }

    void TearDown() override
    {
        observer.reset();
        view.reset();
        window.reset();
    }

    x11::ErrorCounter errors;
    std::unique_ptr<x11::DesktopWindow> window;
    std::unique_ptr<juce::Component> view;
    std::unique_ptr<ComponentVisibilityObserver> observer;
    std::vector<bool> reports;
};

using Reports = std::vector<bool>;
} // namespace

TEST_F (VisibilityObserverTest, VisibleComponentInShowingWindowIsReportedOnTheFirstTick)
{
    observe();
    ASSERT_TRUE (view->isShowing());
    EXPECT_EQ (takeReports(), Reports {}) << "nothing is reported while being built";

    tick();
    EXPECT_EQ (takeReports(), Reports { true });

    tick();
    EXPECT_EQ (takeReports(), Reports {}) << "an unchanged state is not reported again";
}

TEST_F (VisibilityObserverTest, FollowsTheWindowSystemAndTheComponent)
{
    observe();
    tick();
    ASSERT_EQ (takeReports(), Reports { true });

    struct Step
    {
        const char* what;
        std::function<void()> action;
        Reports atOnce;    // reported by the action itself
        Reports afterPoll; // reported by the next 40 ms poll
    };

    const auto native = window->native();
    const Step steps[] = {
        { "the host unmaps the window", [&] { x11::unmapWindow (native); }, {}, { false } },
        { "the window is mapped again", [&] { x11::mapWindow (native); }, {}, { true } },
        { "the window manager minimises it", [&] { x11::iconify (native); }, {}, { false } },
        { "it is restored", [&] { x11::restoreFromIconic (native); }, {}, { true } },
        { "the component is hidden", [&] { view->setVisible (false); }, { false }, {} },
        // Either half changing reports the combined value, so false may come again.
        { "the window is unmapped while the component is hidden", [&] { x11::unmapWindow (native); }, {}, { false } },
        { "the window is mapped while the component is hidden", [&] { x11::mapWindow (native); }, {}, { false } },
        { "the component is shown", [&] { view->setVisible (true); }, { true }, {} },
        // Hiding the window's own component unmaps the native window as well.
        { "the parent is hidden", [&] { window->setVisible (false); }, { false }, { false } },
        { "the parent is shown", [&] { window->setVisible (true); }, { false }, { true } },
    };

    for (const auto& step : steps)
    {
        step.action();
        EXPECT_EQ (takeReports(), step.atOnce) << step.what << " (at once)";
        tick();
        EXPECT_EQ (takeReports(), step.afterPoll) << step.what << " (after a poll)";
    }
}

TEST_F (VisibilityObserverTest, HostHidingItsOwnWindowHidesTheEmbeddedView)
{
    const auto host = x11::createBareWindow ({ 200, 150, 500, 400 });
    observe (host);
    tick();
    EXPECT_EQ (takeReports(), Reports { true });

    x11::unmapWindow (host);
    tick();
    EXPECT_EQ (takeReports(), Reports { false });

    x11::mapWindow (host);
    tick();
    EXPECT_EQ (takeReports(), Reports { true });

    TearDown();
    x11::destroyWindow (host);
}

TEST_F (VisibilityObserverTest, TheTimerPollsByItself)
{
    observe ({}, true);

    EXPECT_TRUE (vk::test::pumpMessagesUntil ([this] { return ! reports.empty(); }, 5000));
    EXPECT_EQ (takeReports(), Reports { true });

    x11::unmapWindow (window->native());
    EXPECT_TRUE (vk::test::pumpMessagesUntil ([this] { return ! reports.empty(); }, 5000));
    EXPECT_EQ (takeReports(), Reports { false });
}

TEST_F (VisibilityObserverTest, DeletedComponentReadsAsHidden)
{
    observe();
    tick();
    ASSERT_EQ (takeReports(), Reports { true });

    view.reset();
    tick();
    EXPECT_EQ (takeReports(), Reports { false });

    observer.reset(); // after its component: must not touch it
}
