#include "framework/platform/PlatformWindow.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/X11TestWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

using namespace vk::pluginCore;
namespace x11 = vk::test::x11;

namespace
{
class PlatformWindowTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (x11::isAvailable()) << "window tests need an X display"; }

    x11::ErrorCounter errors;
};
} // namespace

TEST_F (PlatformWindowTest, PeerShowingFollowsTheNativeWindowsMapState)
{
    x11::DesktopWindow window ({ 100, 100, 200, 150 });
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    EXPECT_TRUE (PlatformWindow::isPeerShowing (*peer));

    x11::unmapWindow (window.native());
    EXPECT_FALSE (PlatformWindow::isPeerShowing (*peer));
    EXPECT_TRUE (window.isShowing()) << "JUCE itself does not see a window hidden by someone else";

    x11::mapWindow (window.native());
    EXPECT_TRUE (PlatformWindow::isPeerShowing (*peer));

    x11::iconify (window.native());
    EXPECT_FALSE (PlatformWindow::isPeerShowing (*peer));

    x11::restoreFromIconic (window.native());
    EXPECT_TRUE (PlatformWindow::isPeerShowing (*peer));
}

TEST_F (PlatformWindowTest, EmbeddedWindowIsHiddenWithItsHostWindow)
{
    const auto host = x11::createBareWindow ({ 200, 150, 400, 300 });
    {
        x11::DesktopWindow plugin ({ 10, 20, 200, 100 }, host);
        auto* peer = plugin.getPeer();
        ASSERT_NE (peer, nullptr);

        EXPECT_TRUE (PlatformWindow::isPeerShowing (*peer));

        x11::unmapWindow (host);
        EXPECT_FALSE (PlatformWindow::isPeerShowing (*peer)) << "mapped, but inside an unmapped host window";

        x11::mapWindow (host);
        EXPECT_TRUE (PlatformWindow::isPeerShowing (*peer));

        // The host destroys its window (and so ours) before the plug-in lets go of its peer:
        // the queries fail quietly and leave no error to the process's handler.
        x11::destroyWindow (host);
        const auto errorsBefore = errors.count();
        EXPECT_FALSE (PlatformWindow::isPeerShowing (*peer));
        EXPECT_EQ (PlatformWindow::getPeerScreenPosition (*peer), peer->localToGlobal (juce::Point<float>()))
            << "a window that is gone falls back to JUCE's idea of the position";
        x11::sync();
        EXPECT_EQ (errors.count(), errorsBefore);
    }
}

TEST_F (PlatformWindowTest, AWindowItsHostDestroysLeavesNoErrorForLater)
{
    // A host destroys its windows, and with them the plug-in's, on its own connection, at any
    // moment: before a call, or between the call's first look at the window and the requests
    // that follow it. The X server answers a request about a window that is gone with an error,
    // and Xlib hands it to the handler in force when it reads the answer. Each call must catch
    // its own: an error read only after it returned reaches the process's handler (here the
    // fixture's counter; in a host that installs none, as Qt hosts do, Xlib's default one, which
    // ends the process).
    enum class Moment
    {
        beforeTheCall,
        afterTheFirstLook
    };

    struct Case
    {
        const char* name;
        Moment moment;
        std::function<void (juce::ComponentPeer&)> call;
    };

    const auto isShowing = [] (juce::ComponentPeer& peer) { EXPECT_FALSE (PlatformWindow::isPeerShowing (peer)); };
    const auto position = [] (juce::ComponentPeer& peer) { PlatformWindow::getPeerScreenPosition (peer); };
    const auto hints = [] (juce::ComponentPeer& peer) {
        PlatformWindow::setSizeHints (peer, { 100, 100 }, { 1000, 1000 }, { 200, 150 }, 1.5);
    };
    const auto unclipped = [] (juce::ComponentPeer& peer) { EXPECT_FALSE (PlatformWindow::getUnclippedArea (peer).has_value()); };
    const auto background = [] (juce::ComponentPeer& peer) { PlatformWindow::setBackgroundColour (peer, juce::Colours::red); };

    const Case cases[] = {
        { "isPeerShowing", Moment::beforeTheCall, isShowing },
        { "getPeerScreenPosition", Moment::beforeTheCall, position },
        { "setSizeHints", Moment::beforeTheCall, hints },
        { "getUnclippedArea", Moment::beforeTheCall, unclipped },
        { "setBackgroundColour", Moment::beforeTheCall, background },
        { "getUnclippedArea", Moment::afterTheFirstLook, unclipped },
        { "setBackgroundColour", Moment::afterTheFirstLook, background },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + (c.moment == Moment::beforeTheCall ? ", window gone before the call" : ", window gone after its first look"));

        x11::DesktopWindow window ({ 100, 100, 200, 150 });
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        x11::sync();
        const auto errorsBefore = errors.count();

        if (c.moment == Moment::beforeTheCall)
        {
            x11::destroyWindowElsewhere (window.native());
            c.call (*peer);
        }
        else
        {
            const x11::DestroyAfterFirstLook destroyer (window.native());
            c.call (*peer);
            EXPECT_TRUE (destroyer.hasDestroyed()) << "the call never looked at the window";
        }

        // Whatever the call left for the server to answer is answered now.
        x11::sync();
        EXPECT_EQ (errors.count(), errorsBefore) << "an error of the call reached the process's handler after it returned";
    }
}

TEST_F (PlatformWindowTest, ForegroundProcessComesFromTheActiveWindowsProcessId)
{
    const x11::ActiveWindowScope activeWindowScope;
    x11::DesktopWindow ours ({ 50, 50, 100, 100 }); // JUCE gives its windows our process id
    const auto foreign = x11::createBareWindow ({ 300, 50, 100, 100 });
    const auto withoutPid = x11::createBareWindow ({ 450, 50, 100, 100 });
    const auto gone = x11::createBareWindow ({ 600, 50, 100, 100 });
    const long otherPid = (long) ::getpid() + 1;
    x11::setProcessId (foreign, otherPid);
    x11::setProcessId (gone, otherPid);
    x11::destroyWindow (gone);

    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::optional<juce::int64> expectedPid;
        bool expectedInFront;
    };

    const Case cases[] = {
        { "no property (no window manager)", [] { x11::deleteActiveWindow(); }, std::nullopt, true },
        { "active window None", [] { x11::setActiveWindow (0); }, std::nullopt, true },
        { "our window", [&] { x11::setActiveWindow (ours.native()); }, (juce::int64)::getpid(), true },
        { "another process's window", [&] { x11::setActiveWindow (foreign); }, (juce::int64) otherPid, false },
        { "a window without a process id", [&] { x11::setActiveWindow (withoutPid); }, std::nullopt, true },
        { "an active window that no longer exists", [&] { x11::setActiveWindow (gone); }, std::nullopt, true },
    };

    const auto errorsBefore = errors.count();

    for (const auto& c : cases)
    {
        c.arrange();
        EXPECT_EQ (PlatformWindow::getForegroundProcessId(), c.expectedPid) << c.name;
        EXPECT_EQ (PlatformWindow::isThisProcessInFront(), c.expectedInFront) << c.name;
    }

    x11::sync();
    EXPECT_EQ (errors.count(), errorsBefore) << "the vanished window's error stays with the query";

    x11::destroyWindow (foreign);
    x11::destroyWindow (withoutPid);
}

TEST_F (PlatformWindowTest, TopLevelPositionAgreesWithJuceAtEveryGlobalScale)
{
    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
        {
            x11::DesktopWindow window ({ 120, 80, 200, 100 });
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr);

            EXPECT_EQ (PlatformWindow::getPeerScreenPosition (*peer), peer->localToGlobal (juce::Point<float>()))
                << "global scale " << scale;
            EXPECT_EQ (PlatformWindow::getPeerScreenPosition (*peer) / scale, juce::Point<float> (120.0f, 80.0f))
                << "global scale " << scale;
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
}

TEST_F (PlatformWindowTest, EmbeddedPositionFollowsAMoveOfTheHostWindow)
{
    const auto host = x11::createBareWindow ({ 200, 150, 400, 300 });
    {
        x11::DesktopWindow plugin ({ 10, 20, 200, 100 }, host);
        auto* peer = plugin.getPeer();
        ASSERT_NE (peer, nullptr);

        EXPECT_EQ (PlatformWindow::getPeerScreenPosition (*peer), juce::Point<float> (210.0f, 170.0f));

        // Only the host's window moves; the plug-in's window stays where it is inside it.
        x11::moveWindow (host, 500, 400);
        EXPECT_EQ (PlatformWindow::getPeerScreenPosition (*peer), juce::Point<float> (510.0f, 420.0f));
    }
    x11::destroyWindow (host);
}

TEST_F (PlatformWindowTest, TheUnclippedAreaIsWhatTheWindowsItLiesInLeaveVisible)
{
    // A host's top-level window holding a widget of its own, which holds the plug-in's window,
    // as suil's Qt wrapper does: the widget grew with the plug-in's request, the top-level did not.
    const auto topLevel = x11::createBareWindow ({ 100, 100, 1050, 600 });
    const auto widget = x11::createChildWindow (topLevel, { 0, 22, 1250, 688 });
    {
        x11::DesktopWindow plugin ({ 0, 0, 1250, 688 }, widget);
        auto* peer = plugin.getPeer();
        ASSERT_NE (peer, nullptr);

        // The top-level cuts off what lies beyond its 1050 x (600 - 22) below the widget's top.
        EXPECT_EQ (PlatformWindow::getUnclippedArea (*peer).value_or (juce::Rectangle<int> (-1, -1, -1, -1)).toString(), "0 0 1050 578");

        // The top-level follows: nothing is cut off. The screen's edge cuts nothing either.
        x11::resizeWindow (topLevel, 1250, 710);
        EXPECT_EQ (PlatformWindow::getUnclippedArea (*peer).value_or (juce::Rectangle<int> (-1, -1, -1, -1)).toString(), "0 0 1250 688");

        x11::moveWindow (topLevel, 1800, 900);
        EXPECT_EQ (PlatformWindow::getUnclippedArea (*peer).value_or (juce::Rectangle<int> (-1, -1, -1, -1)).toString(), "0 0 1250 688");

        // The plug-in's window lies further in: the widget's left part cuts off its left part.
        x11::moveWindow (widget, -100, 22);
        EXPECT_EQ (PlatformWindow::getUnclippedArea (*peer).value_or (juce::Rectangle<int> (-1, -1, -1, -1)).toString(), "100 0 1150 688");
    }
    x11::destroyWindow (topLevel);
}

TEST_F (PlatformWindowTest, AResizeThatAQueryReadsFromTheConnectionReachesTheWindow)
{
    // A host resizes the plug-in's window on its own connection; the X server sends the
    // plug-in's connection the configure event. The plug-in's next query of its window (here
    // the unclipped area, as the editor looks at a size waiting to be shown) waits for the
    // server's answer and so reads that event from the connection before it: the window must
    // still take the host's size, though nothing more arrives on the connection. (The window
    // is not shown, so nothing is painted: a paint's completion event would arrive on the
    // connection by itself.)
    const auto host = x11::createBareWindow ({ 100, 100, 600, 400 });
    {
        juce::Component plugin;
        plugin.setBounds (0, 0, 300, 200);
        plugin.addToDesktop (0, reinterpret_cast<void*> ((juce::pointer_sized_uint) host));
        auto* peer = plugin.getPeer();
        ASSERT_NE (peer, nullptr);
        x11::sync();

        x11::resizeWindowElsewhere (x11::nativeWindowOf (plugin), 400, 250);
        ASSERT_TRUE (PlatformWindow::getUnclippedArea (*peer).has_value());

        EXPECT_TRUE (vk::test::pumpMessagesUntil ([&] { return plugin.getLocalBounds() == juce::Rectangle<int> (400, 250); }, 2000))
            << "the window is " << plugin.getLocalBounds().toString() << " after the host resized it to 400 x 250";
    }
    x11::destroyWindow (host);
}
