/*
 * Runs UpdateChecker against a loopback HTTP server whose reply, status and delay each test sets
 * per path, and records what reaches the checker's listener. A run starts with startThread, makes
 * its request on the checker's own thread and posts its result to the message thread, so the tests
 * pump messages until the listener has it. The fixture builds one checker per test aimed at the
 * server's releaseNotes/nure folder; tests that destroy it build another with makeChecker. The
 * later tests stop or destroy the checker while it waits or while a request is in flight, and
 * check that it returns quickly and delivers nothing.
 */
#include "framework/UpdateChecker.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace vk::pluginCore
{
namespace
{
using Reply = test::LoopbackHttpServer::Reply;

// Keeps every callback in arrival order and fails the test if one arrives off the message thread.
struct RecordingListener : public UpdateChecker::Listener
{
    struct VersionInfo
    {
        UpdateChecker* checker;
        bool newVersionAvailable;
        juce::int64 releaseDateMs;
    };

    void versionInfoReceived (UpdateChecker* checker, bool isNewer, juce::int64 date) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        versionInfos.push_back ({ checker, isNewer, date });
    }

    void changeLogReceived (UpdateChecker* checker, const juce::String& text) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        lastChangeLogChecker = checker;
        changeLogs.add (text);
    }

    // Counts both kinds of result, so a wait on it notices whichever kind a run delivers.
    size_t numResults() const { return versionInfos.size() + (size_t) changeLogs.size(); }

    std::vector<VersionInfo> versionInfos;
    juce::StringArray changeLogs;
    UpdateChecker* lastChangeLogChecker = nullptr;
};

using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;

double elapsedMsSince (double startMs)
{
    return juce::Time::getMillisecondCounterHiRes() - startMs;
}

class UpdateCheckerNetworkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A zero port means the loopback server is not listening, and every test here needs it.
        ASSERT_NE (server.getPort(), 0);
        checker = makeChecker();
    }

    void TearDown() override
    {
        // The checker was given a pointer to the fixture's listener, so it goes first, while the
        // listener and the server still exist; a test that already destroyed it leaves a null
        // pointer, which reset accepts.
        checker.reset();
    }

    std::unique_ptr<UpdateChecker> makeChecker()
    {
        // The release notes URL points into the loopback server, so requests land under
        // /releaseNotes/nure/ with the file name the mode picks, as the request paths checked
        // below show.
        auto c = std::make_unique<UpdateChecker> (
            UpdateChecker::ProductInfo { "Nure", "1.1.0", "Test Host", server.getURL ("releaseNotes/nure") });
        c->addListener (&listener);
        return c;
    }

    juce::String expectedUserAgent() const
    {
        // Name and version, a dash and the host, then the system name in brackets; the parsing
        // tests check that system name on its own.
        return "Nure/1.1.0-Test Host ("
               + getOperatingSystemNameForUserAgent (juce::SystemStats::getOperatingSystemType()) + ")";
    }

    /** Starts one run and waits for its result (and for the thread to end). */
    bool runOnce (bool changeLog)
    {
        // Counting from the current total lets one fixture run several times in a row, as the
        // error-status tests do.
        const auto before = listener.numResults();
        checker->changeLogMode = changeLog;
        checker->startThread();
        const auto delivered = pumpMessagesUntil ([&] { return listener.numResults() > before; }, 10000);
        // The thread wait runs even when no result came within 10 s, so a failed run does not
        // leave the thread going; the run counts only when both steps succeeded.
        return checker->waitForThreadToExit (2000) && delivered;
    }

    test::LoopbackHttpServer server;
    RecordingListener listener;
    std::unique_ptr<UpdateChecker> checker;
};

//==============================================================================
TEST_F (UpdateCheckerNetworkTest, VersionCheckMakesOneDelayedRequestWithUserAgent)
{
    // Release 1.2.0 against the running 1.1.0, so the reply reports a newer version.
    server.setReply ("lastVersion.php", { 200, "winVersion:1.2.0;winReleaseDate:1700000000000", 0 });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker->startThread();
    checker->startThread(); // ignored while the first run goes on

    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.versionInfos.size() == 1; }, 10000));

    // Anything more would have been posted by the time the thread has ended.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! checker->isThreadRunning(); }));
    // Handles whatever was posted before the thread ended, so a second result would show in the
    // count below.
    vk::test::handlePendingMessages();

    ASSERT_EQ (listener.versionInfos.size(), 1u);
    EXPECT_EQ (listener.versionInfos[0].checker, checker.get());
    EXPECT_TRUE (listener.versionInfos[0].newVersionAvailable);
    EXPECT_EQ (listener.versionInfos[0].releaseDateMs, 1700000000000LL);
    EXPECT_TRUE (listener.changeLogs.isEmpty());

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].path, "/releaseNotes/nure/lastVersion.php");
    EXPECT_EQ (requests[0].userAgent, expectedUserAgent());
    // The request is made at least 200 ms after the start, yet well within 2 s.
    EXPECT_GE (requests[0].timeMs - start, 200.0);
    EXPECT_LT (requests[0].timeMs - start, 2000.0);

    EXPECT_TRUE (checker->isNewVersionAvailable());
    // 12099 is the comparison value of 1.2.0, as the parsing tests check.
    EXPECT_EQ (checker->getLatestVersion().getComparisonValue(), 12099);
}

TEST_F (UpdateCheckerNetworkTest, SameVersionIsNotNewer)
{
    // An equal version is not newer; the date is passed on as read.
    server.setReply ("lastVersion.php", { 200, "winVersion:1.1.0;winReleaseDate:42", 0 });

    ASSERT_TRUE (runOnce (false));
    ASSERT_EQ (listener.versionInfos.size(), 1u);
    EXPECT_FALSE (listener.versionInfos[0].newVersionAvailable);
    EXPECT_EQ (listener.versionInfos[0].releaseDateMs, 42);
}

TEST_F (UpdateCheckerNetworkTest, ChangeLogModeFetchesTextThenFallsBackToVersionMode)
{
    // Non-ASCII text checks that the change log arrives as UTF-8 intact.
    const juce::String text = juce::String::fromUTF8 ("Version 1.2.0\n- faster drawing\n- \xc3\xa9t\xc3\xa9");
    server.setReply ("changeLogWin.php", { 200, text, 0 });
    // Older than the running 1.1.0; only the request path of the second, plain run is checked.
    server.setReply ("lastVersion.php", { 200, "winVersion:1.0.0", 0 });

    ASSERT_TRUE (runOnce (true));
    ASSERT_EQ (listener.changeLogs.size(), 1);
    EXPECT_EQ (listener.changeLogs[0], text);
    EXPECT_EQ (listener.lastChangeLogChecker, checker.get());
    // A change-log run delivers only the text, with no version info.
    EXPECT_TRUE (listener.versionInfos.empty());
    EXPECT_FALSE (checker->changeLogMode.load());

    // The mode was cleared on delivery: a plain start checks the version again.
    checker->startThread();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.versionInfos.size() == 1; }, 10000));

    const auto requests = server.getRequests();
    // One request per run: the change-log run did not also fetch the version.
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].path, "/releaseNotes/nure/changeLogWin.php");
    EXPECT_EQ (requests[0].userAgent, expectedUserAgent());
    EXPECT_EQ (requests[1].path, "/releaseNotes/nure/lastVersion.php");
    EXPECT_EQ (listener.changeLogs.size(), 1);
}

TEST_F (UpdateCheckerNetworkTest, ServerErrorPageTextGivesEmptyChangeLog)
{
    // Plain text is delivered as is; the second reply, status 200 but with an HTML error page as
    // body, comes out as an empty text.
    server.setReply ("changeLogWin.php", { 200, "Version 1.2.0: new colour maps", 0 });
    ASSERT_TRUE (runOnce (true));

    server.setReply ("changeLogWin.php",
                     { 200, "<html><body>Sorry, the page you're looking for is not available.</body></html>", 0 });
    ASSERT_TRUE (runOnce (true));

    ASSERT_EQ (listener.changeLogs.size(), 2);
    EXPECT_EQ (listener.changeLogs[0], "Version 1.2.0: new colour maps");
    EXPECT_EQ (listener.changeLogs[1], "");
}

TEST_F (UpdateCheckerNetworkTest, UnreachableServerReportsNothingNewAndEmptyChangeLog)
{
    // With nothing listening, each mode still delivers one result, a default one, so the listener
    // learns that the run ended.
    server.stop();

    ASSERT_TRUE (runOnce (false));
    ASSERT_EQ (listener.versionInfos.size(), 1u);
    EXPECT_FALSE (listener.versionInfos[0].newVersionAvailable);
    EXPECT_EQ (listener.versionInfos[0].releaseDateMs, 0);

    ASSERT_TRUE (runOnce (true));
    ASSERT_EQ (listener.changeLogs.size(), 1);
    EXPECT_EQ (listener.changeLogs[0], "");
}

//==============================================================================
class UpdateCheckerHttpErrorTest : public UpdateCheckerNetworkTest,
                                   public testing::WithParamInterface<int>
{
};

TEST_P (UpdateCheckerHttpErrorTest, ErrorStatusKeepsPreviousVersionInfo)
{
    // A first good reply gives the checker something to keep.
    server.setReply ("lastVersion.php", { 200, "winVersion:1.2.0;winReleaseDate:123", 0 });
    ASSERT_TRUE (runOnce (false));

    // The error page carries text that would parse as a reply: it must not be read.
    server.setReply ("lastVersion.php", { GetParam(), "winVersion:0.5.0;winReleaseDate:456", 0 });
    ASSERT_TRUE (runOnce (false));

    // The error run still delivers, repeating the first reply's answer and date instead of reading
    // 0.5.0 and 456 from the error body.
    ASSERT_EQ (listener.versionInfos.size(), 2u);
    EXPECT_TRUE (listener.versionInfos[1].newVersionAvailable);
    EXPECT_EQ (listener.versionInfos[1].releaseDateMs, 123);
    EXPECT_EQ (checker->getLatestVersion().getComparisonValue(), 12099);
}

TEST_P (UpdateCheckerHttpErrorTest, ErrorStatusKeepsPreviousChangeLog)
{
    server.setReply ("changeLogWin.php", { 200, "Log A", 0 });
    ASSERT_TRUE (runOnce (true));

    // The error body is dropped and the last good change log is delivered again.
    server.setReply ("changeLogWin.php", { GetParam(), "Internal error, please retry", 0 });
    ASSERT_TRUE (runOnce (true));

    ASSERT_EQ (listener.changeLogs.size(), 2);
    EXPECT_EQ (listener.changeLogs[1], "Log A");
}

TEST_P (UpdateCheckerHttpErrorTest, ErrorStatusOnFirstRunGivesNoChangeLog)
{
    // With no earlier log to fall back on, an error status delivers an empty text.
    server.setReply ("changeLogWin.php", { GetParam(), "<h1>Error</h1>", 0 });
    ASSERT_TRUE (runOnce (true));

    ASSERT_EQ (listener.changeLogs.size(), 1);
    EXPECT_EQ (listener.changeLogs[0], "");
}

// Each error-status test runs once with 404 and once with 500.
INSTANTIATE_TEST_SUITE_P (Statuses, UpdateCheckerHttpErrorTest, testing::Values (404, 500));

//==============================================================================
// Closing the editor while the server is slow must neither block nor deliver.
enum class StopBy
{
    destroyingTheChecker,
    stoppingTheThread
};

class UpdateCheckerSlowServerTest : public UpdateCheckerNetworkTest,
                                    public testing::WithParamInterface<StopBy>
{
};

TEST_P (UpdateCheckerSlowServerTest, StoppingDuringRequestReturnsPromptlyAndDeliversNothing)
{
    // Each reply is held back 3000 ms, so a stop that waited for it would miss the 1500 ms bound
    // by far.
    server.setReply ("lastVersion.php", { 200, "winVersion:9.0.0;winReleaseDate:1", 3000 });
    server.setReply ("changeLogWin.php", { 200, "Late log", 3000 });

    for (const bool changeLog : { false, true })
    {
        // Destroying the checker in the previous round leaves it null.
        if (checker == nullptr)
            checker = makeChecker();

        const auto numRequests = server.getRequests().size();
        checker->changeLogMode = changeLog;
        checker->startThread();
        // The stop must come once the request is in flight, not during the initial wait, which a
        // later test covers.
        ASSERT_TRUE (server.waitForRequests (numRequests + 1, 5000));
        juce::Thread::sleep (50); // let the client settle into waiting for the reply

        const auto start = juce::Time::getMillisecondCounterHiRes();

        if (GetParam() == StopBy::destroyingTheChecker)
            checker.reset();
        else
            EXPECT_TRUE (checker->stopThread (15000));

        // A stop that waited for the reply would take the server's whole delay; half of it
        // leaves room for a loaded machine.
        EXPECT_LT (elapsedMsSince (start), 1500.0) << (changeLog ? "change log" : "version");
        // Gives a late or already posted result time to reach the listener, so its absence means
        // something.
        pumpMessagesFor (200);
        EXPECT_EQ (listener.numResults(), 0u);
    }

    // A stopped (not destroyed) checker still works afterwards.
    if (checker != nullptr)
    {
        // Reached only when the thread was stopped, since destroying leaves the checker null; the
        // earlier rounds delivered nothing, so this result is the listener's first.
        server.setReply ("lastVersion.php", { 200, "winVersion:1.3.0;winReleaseDate:7", 0 });
        ASSERT_TRUE (runOnce (false));
        ASSERT_EQ (listener.versionInfos.size(), 1u);
        EXPECT_EQ (listener.versionInfos[0].releaseDateMs, 7);
    }
}

// Each way of stopping runs the whole sequence: a version round, a change-log round, then the
// reuse check.
INSTANTIATE_TEST_SUITE_P (Ways, UpdateCheckerSlowServerTest,
                          testing::Values (StopBy::destroyingTheChecker, StopBy::stoppingTheThread));

TEST_F (UpdateCheckerNetworkTest, DestroyingDuringInitialWaitMakesNoRequest)
{
    server.setReply ("lastVersion.php", { 200, "winVersion:9.0.0", 0 });

    // A checker that let its initial wait run out would take the rest of that wait (some
    // 200 ms here) to be destroyed, every time. A loaded machine can hold up any single
    // destruction, so the fastest of several is held to the bound.
    double fastestMs = std::numeric_limits<double>::max();

    for (int i = 0; i < 5; ++i)
    {
        if (checker == nullptr)
            checker = makeChecker();

        checker->startThread();
        // 50 ms in, well inside the wait of at least 200 ms that the first test measures.
        juce::Thread::sleep (50);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        checker.reset();
        // The timer covers only the destruction, not the start or the sleep.
        fastestMs = std::min (fastestMs, elapsedMsSince (start));
    }

    EXPECT_LT (fastestMs, 150.0);

    // Longer than the initial wait, so a request left behind by a destroyed checker would have
    // reached the server by now.
    pumpMessagesFor (400);
    EXPECT_TRUE (server.getRequests().empty());
    EXPECT_EQ (listener.numResults(), 0u);
}

TEST_F (UpdateCheckerNetworkTest, DestroyingWithUndeliveredResultDeliversNothing)
{
    server.setReply ("lastVersion.php", { 200, "winVersion:9.0.0", 0 });

    checker->startThread();
    // A finished thread means the request was made and the result posted, but not yet handled.
    ASSERT_TRUE (checker->waitForThreadToExit (5000)); // the result is now pending on the message queue
    checker.reset();

    pumpMessagesFor (200);
    EXPECT_EQ (listener.numResults(), 0u);
    // One request shows the run completed; only its delivery was dropped.
    EXPECT_EQ (server.getRequests().size(), 1u);
}
} // namespace
} // namespace vk::pluginCore
