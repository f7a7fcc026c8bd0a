#include "tests/standalone/JackLoopback.h"
#include "tests/standalone/JackServer.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/x11/ForeignWindows.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <gtest/gtest.h>

// The built Standalone program, run as a user runs it: on a machine with a JACK server it opens
// on JACK, registers its ports and connects them; without one it still starts.
namespace vk::test
{
namespace
{
/** A home of its own for one run of the program, whose plug-in settings switch the update
    check off (no test goes beyond this machine). */
juce::File makeHome (const juce::String& name)
{
    const auto home = getTestHome().getChildFile (name);
    home.deleteRecursively();
    home.getChildFile ("config/Vaskor/Nure").createDirectory();
    home.getChildFile ("config/Vaskor/Nure/Nure.settings")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"settings\">\n"
                          "    <settings checkForUpdates=\"0\"/>\n  </VALUE>\n</PROPERTIES>\n");

    // The Standalone's own settings (~/.config/Nure.settings): the user has unmuted the input,
    // which JUCE's Standalone mutes at first against feedback.
    home.getChildFile (".config").createDirectory();
    home.getChildFile (".config/Nure.settings")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n</PROPERTIES>\n");
    return home;
}

/** Starts the program (which quits on SIGINT, as JUCE applications do); false when it could not. */
bool startStandalone (ChildProgram& program, const juce::File& home, const std::optional<std::string>& jackServer)
{
    return program.start ({ NURE_TEST_STANDALONE },
                          { { "HOME", home.getFullPathName().toStdString() },
                            { "XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toStdString() },
                            { "JACK_DEFAULT_SERVER", jackServer },
                            { "JACK_NO_START_SERVER", "1" },
                            { "JACK_NO_AUDIO_RESERVATION", "1" } },
                          home.getChildFile ("standalone.log"));
}

bool waitFor (std::function<bool()> condition, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        if (condition())
            return true;
        juce::Thread::sleep (50);
    }
    return condition();
}
} // namespace

TEST (StandaloneOnJack, OpensOnARunningServerAndRegistersItsPorts)
{
    ASSERT_TRUE (juce::File (NURE_TEST_STANDALONE).existsAsFile()) << NURE_TEST_STANDALONE;

    const auto home = makeHome ("standalone-jack");
    JackServer server (home);
    ASSERT_TRUE (server.isReady()) << server.getOutput();

    ChildProgram program { SIGINT };
    ASSERT_TRUE (startStandalone (program, home, server.getName().toStdString()));

    // Stereo in and out (the plug-in's layout), named after the plug-in.
    const juce::StringArray expected { "Nure:in_1", "Nure:in_2", "Nure:out_1", "Nure:out_2" };
    const auto registered = waitFor ([&] { return server.getPorts ("^Nure:").size() >= expected.size(); }, 20000);
    EXPECT_TRUE (registered) << "ports: " << server.getPorts ("").joinIntoString (" ") << "\n"
                             << program.getLogTail();
    EXPECT_EQ (server.getPorts ("^Nure:"), expected);

    // Running and wired to the server's own ports, so what comes in reaches the analysis.
    EXPECT_TRUE (waitFor ([&] { return server.getConnections ("Nure:in_1").contains ("system:capture_1"); }, 5000))
        << server.getConnections ("Nure:in_1").joinIntoString (" ");
    EXPECT_TRUE (server.getConnections ("Nure:out_2").contains ("system:playback_2"))
        << server.getConnections ("Nure:out_2").joinIntoString (" ");

    // It processes audio: a tone sent into its input comes out of its output (the plug-in passes
    // audio through; the user has unmuted the input, see makeHome), half a second of it, and the
    // program still runs after that.
    const JackLoopback loop (server, "Nure:in_1", "Nure:out_1");
    ASSERT_TRUE (loop.isConnected()) << server.getConnections ("Nure:in_1").joinIntoString (" ");
    EXPECT_TRUE (waitFor ([&] { return loop.getFramesHeard() >= 24000 || ! program.isRunning(); }, 20000))
        << loop.getFramesHeard() << " frames of the tone came back\n"
        << program.getLogTail();
    EXPECT_GE (loop.getFramesHeard(), 24000);
    EXPECT_TRUE (program.isRunning()) << program.getLogTail();

    program.terminate (5000);
    EXPECT_TRUE (waitFor ([&] { return server.getPorts ("^Nure:").isEmpty(); }, 5000)) << "the ports go with the program";
}

TEST (StandaloneOnJack, WithoutAServerItStartsAnyway)
{
    const auto home = makeHome ("standalone-no-jack");
    ChildProgram program { SIGINT };
    ASSERT_TRUE (startStandalone (program, home, "nure-test-no-such-server-" + std::to_string (::getpid())));

    // It shows its window with the plug-in's editor painted in it (the side bar's grey), and
    // still runs after that.
    ForeignWindows windows;
    XWindowGrabber grabber;
    ASSERT_TRUE (windows.isConnected() && grabber.isConnected()) << "this test needs an X display (DISPLAY)";

    const juce::Colour sideBar (0xff232323);
    int sideBarPixels = 0;
    const auto painted = waitFor ([&] {
        if (! program.isRunning())
            return true;

        const auto window = windows.findWindowOfProcess (program.getPid());
        const auto grab = window != 0 ? grabber.grab (window) : juce::Image();
        sideBarPixels = 0;
        for (int y = 0; y < grab.getHeight(); y += 4)
            for (int x = 0; x < grab.getWidth(); x += 4)
                sideBarPixels += grab.getPixelAt (x, y) == sideBar ? 1 : 0;
        return sideBarPixels > 100;
    },
                                  20000);
    EXPECT_TRUE (painted && sideBarPixels > 100) << "no window with the editor in it (" << sideBarPixels << " side bar pixels)\n"
                                                 << program.getLogTail();
    EXPECT_TRUE (program.isRunning()) << program.getLogTail();
    EXPECT_TRUE (program.terminate (5000)) << "it ends when asked to";
    EXPECT_EQ (program.getExitCode(), 0) << "it ends cleanly when asked to";
}
} // namespace vk::test
