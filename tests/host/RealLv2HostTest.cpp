// The built LV2 bundle in real Linux hosts: Debian's jalv.gtk3 and jalv.qt5, which embed the
// plug-in's X11 window through suil, on a JACK server with the dummy driver, with a window
// manager (openbox) on the test's own X display and a tone from jack_metro. The host's window
// is resized as a user resizes it (a request the window manager carries out within the limits
// the host declares), and what the screen shows is read back from the X server: the editor must
// always lie wholly inside the host's window, the rest of which is painted in the editor's
// window background, and the host's window must shrink again after it grew. The plug-in's
// per-user settings are read after the host quits: the default size for new windows must be one
// that was shown.
#include "tests/host/CornerGrip.h"
#include "tests/host/HostedState.h"
#include "tests/host/JalvDump.h"
#include "tests/host/PictureProbe.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/x11/ForeignWindows.h"
#include "tests/support/x11/XTestInput.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace
{
using vk::test::ChildProgram;
using vk::test::ForeignWindows;

constexpr const char* pluginUri = "https://plugins.vaskor.com/nure";
constexpr double sampleRate = 48000.0;
constexpr double toneHz = 1000.0;

// Generous: a loaded two-core machine starts GTK or Qt, a sound server and the plug-in at once.
constexpr int startTimeoutMs = 30000;
constexpr int settleTimeoutMs = 10000;

/** The per-user settings file the plug-in reads and writes (XDG_CONFIG_HOME/Vaskor/Nure). */
juce::File settingsFile()
{
    const char* config = std::getenv ("XDG_CONFIG_HOME");
    return juce::File (config != nullptr ? config : "").getChildFile ("Vaskor/Nure/Nure.settings");
}

juce::String readSetting (const juce::String& key)
{
    if (auto xml = juce::XmlDocument::parse (settingsFile()))
        if (auto* value = xml->getChildByAttribute ("name", "settings"))
            if (auto* settings = value->getFirstChildElement())
                return settings->getStringAttribute (key);

    return {};
}

/** The names of a folder's files, for a failure's message. */
std::string listFiles (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());

    return names.joinIntoString (", ").toStdString();
}

//==============================================================================
class RealLv2HostTest : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (windows.isConnected() && grabber.isConnected()) << "these tests need an X display (DISPLAY)";

        for (const auto* program : { GetParam(), "jackd", "jack_metro", "jack_connect", "jack_lsp", "openbox" })
            ASSERT_NE (ChildProgram::find (program), juce::File())
                << program << " is missing: scripts/packages.sh installs the real hosts, JACK and openbox";

        logs = vk::test::getTestHome().getChildFile ("real-host-logs").getChildFile (GetParam());

        // A settings file of its own: no update check (no network), no default size yet.
        settingsFile().deleteFile();
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"settings\">"
                                        "<settings checkForUpdates=\"0\"/></VALUE></PROPERTIES>\n");

        // A server of this test's own, which no client may start by itself; the system's data
        // folders (themes, fonts), which the test's own environment hides.
        environment = { { "JACK_DEFAULT_SERVER", "nure-test-" + std::to_string (getpid()) },
                        { "JACK_NO_START_SERVER", "1" },
                        { "LV2_PATH", NURE_TEST_LV2_FOLDER },
                        { "NO_AT_BRIDGE", "1" },
                        { "XDG_DATA_DIRS", "/usr/local/share:/usr/share" } };

        if (! windows.hasWindowManager())
        {
            ASSERT_TRUE (windowManager.start ({ "openbox", "--sm-disable" }, environment, logs.getChildFile ("openbox.log")));
            ASSERT_TRUE (waitFor ([this] { return windows.hasWindowManager(); }, startTimeoutMs))
                << "openbox did not start:\n"
                << windowManager.getLogTail();
        }

        ASSERT_TRUE (server.start ({ "jackd", "-n", *environment["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", "48000", "-p", "512" },
                                   environment, logs.getChildFile ("jackd.log")));
        ASSERT_TRUE (waitFor ([this] { return runJackTool ({ "jack_lsp" }); }, startTimeoutMs))
            << "the JACK server did not start:\n"
            << server.getLogTail();

        ASSERT_TRUE (host.start ({ GetParam(), pluginUri }, environment, logs.getChildFile ("host.log"))) << GetParam();
    }

    void TearDown() override
    {
        host.terminate (10000);
        tone.terminate (3000);
        server.terminate (5000);
        windowManager.terminate (3000);
    }

    template <typename Condition>
    static bool waitFor (Condition condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (50);
        }
        return true;
    }

    bool runJackTool (const std::vector<std::string>& arguments)
    {
        ChildProgram tool;
        return tool.start (arguments, environment, logs.getChildFile ("jack-tool.log")) && tool.waitForExit (10000) == 0;
    }

    /** The host's window and the plug-in's window inside it, once both are showing. The host's
        window holds more than the plug-in (its menu bar): on a loaded machine, GTK's plug that
        wraps the plug-in's window can show on its own for a moment before the host takes it in. */
    bool findWindows()
    {
        return waitFor ([this] {
            hostWindow = windows.findWindowOfProcess (host.getPid());
            pluginWindow = hostWindow != 0 ? windows.findLargestLeaf (hostWindow) : 0;
            const auto plugin = windows.getScreenBounds (pluginWindow);
            return pluginWindow != 0 && plugin.getWidth() > 100 && windows.getScreenBounds (hostWindow) != plugin;
        },
                        startTimeoutMs);
    }

    juce::Image grabPluginWindow() { return grabber.grabScreenArea (windows.getScreenBounds (pluginWindow)); }

    /** With the pointer off the windows (no readout or button comes up over the picture), waits
        as waitForPlacement does. */
    juce::Image waitForPlacementUntouched (juce::Rectangle<int>& editor, std::string& problems)
    {
        grabber.warpPointer (screen().getRight() - 1, screen().getBottom() - 1);
        return waitForPlacement (editor, problems);
    }

    /** A tone from another JACK client, connected to both of the plug-in's inputs. */
    bool playTone()
    {
        return tone.start ({ "jack_metro", "-n", "tone", "-f", "1000", "-A", "0.5", "-D", "990", "-a", "1", "-d", "1", "-b", "60" },
                           environment, logs.getChildFile ("tone.log"))
               && waitFor ([this] {
                      return runJackTool ({ "jack_connect", "tone:60_bpm", "Nure:audio_in_1" })
                             && runJackTool ({ "jack_connect", "tone:60_bpm", "Nure:audio_in_2" });
                  },
                           startTimeoutMs);
    }

    /** The host's window found, the pointer out of the way (no readout or button comes up over
        the picture), the editor shown where it must be and the tone playing: what failed, or
        nothing. editor and grab are left as waitForPlacement leaves them. */
    std::string openWithTone (juce::Rectangle<int>& editor, juce::Image& grab)
    {
        const std::string name = GetParam();
        if (! findWindows())
            return name + ": no plug-in window appeared\n" + host.getLogTail().toStdString();

        grabber.warpPointer (screen().getRight() - 1, screen().getBottom() - 1);

        std::string problems;
        grab = waitForPlacement (editor, problems);
        if (! problems.empty())
            return name + " at opening: " + problems + "; " + describe (grab, "opening", true);

        if (! playTone())
            return name + ": the tone could not be connected\n" + tone.getLogTail().toStdString() + "\n" + host.getLogTail().toStdString();

        return {};
    }

    /** Waits until the tone's line lies on this row of the picture (within 3 rows) and shows
        over 50 columns; the last search and grab tell what was there otherwise. */
    bool waitForToneLine (juce::Rectangle<int> picture, int row, vk::test::PictureProbe::LineSearch& line, juce::Image& grab)
    {
        return waitFor ([&] {
            grab = grabPluginWindow();
            line = vk::test::PictureProbe::findBrightestRow (grab, picture);
            return line.found (50) && std::abs (line.row - row) <= 3;
        },
                        startTimeoutMs);
    }

    /** Waits until the plug-in's window shows the editor where it must be for the window's
        size; the last grab, and in problems what was wrong with it. */
    juce::Image waitForPlacement (juce::Rectangle<int>& editor, std::string& problems)
    {
        juce::Image grab;
        waitFor ([&] {
            const auto area = windows.getScreenBounds (pluginWindow);
            editor = vk::test::PictureProbe::fittedEditor (area.getWidth(), area.getHeight(), screen());
            grab = grabPluginWindow();
            problems = vk::test::PictureProbe::checkEditorPlacement (grab, editor);
            return problems.empty();
        },
                 settleTimeoutMs);
        return grab;
    }

    /** Waits until the settings panel shows (or no longer shows) beside the side bar of the
        editor at this place of the plug-in's window: a point just right of the side bar has the
        panel's background. grab is the last grab. */
    bool waitForSettingsPanel (juce::Rectangle<int> editor, bool shown, juce::Image& grab)
    {
        const auto point = editor.getPosition()
                           + juce::Point<int> (vk::test::PictureProbe::spectrogramArea (editor.getWidth(), editor.getHeight()).getX() + 2,
                                               editor.getHeight() / 2);
        return waitFor ([&] {
            grab = grabPluginWindow();
            const auto pixel = grab.isValid() ? grab.getPixelAt (point.x, point.y) : juce::Colour();
            return (pixel == juce::Colour (0xff323232)) == shown; // the panel's background
        },
                        settleTimeoutMs);
    }

    /** The host's other mapped top-level window (a dialog it shows), or 0. */
    ForeignWindows::WindowId findDialogWindow()
    {
        for (auto window : windows.findWindowsOfProcess (host.getPid()))
            if (window != hostWindow)
                return window;

        return 0;
    }

    juce::Rectangle<int> screen() const
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    }

    std::string describe (const juce::Image& grab, const std::string& name, bool failed)
    {
        return "grab " + vk::test::PictureProbe::save (grab, juce::String (GetParam()) + "-" + name, failed).toStdString() + "\nhost log:\n"
               + host.getLogTail().toStdString();
    }

    ForeignWindows windows;
    vk::test::XWindowGrabber grabber;
    juce::File logs;
    ChildProgram::Environment environment;
    ChildProgram windowManager, server, host, tone;
    ForeignWindows::WindowId hostWindow = 0, pluginWindow = 0;
};
} // namespace

//==============================================================================
TEST_P (RealLv2HostTest, TheEditorFitsEveryWindowSizeAndTheWindowShrinksAgain)
{
    const std::string name = GetParam();
    juce::Rectangle<int> editor;
    juce::Image grab;
    std::string problems;
    ASSERT_EQ (openWithTone (editor, grab), "");

    // Opened with no size stored: the default size.
    EXPECT_EQ (windows.getScreenBounds (pluginWindow).withZeroOrigin().toString(), "0 0 1050 578") << name;

    // A tone from another JACK client: the picture moves and shows its line where the scale puts it.
    const auto picture = vk::test::PictureProbe::spectrogramArea (editor.getWidth(), editor.getHeight());
    const auto row = vk::test::PictureProbe::expectedRow (toneHz, sampleRate, picture.getHeight());
    vk::test::PictureProbe::LineSearch line;
    EXPECT_TRUE (waitForToneLine (picture, row, line, grab))
        << name << ": no tone line at row " << row << "; " << line.describe() << "; " << describe (grab, "tone", true);

    const auto before = grabPluginWindow();
    int moved = 0;
    EXPECT_TRUE (waitFor ([&] { return (moved = vk::test::PictureProbe::countDifferentPixels (before, grabPluginWindow(), picture)) > 0; },
                          startTimeoutMs))
        << name << ": the picture stands still (" << moved << " pixels changed)";

    // The host's window as a user resizes it: wider, taller, larger and smaller than the
    // default, then smaller than before (it shrinks after growing), then of the editor's own ratio.
    struct Size
    {
        int width, height;
    };
    const Size sizes[] = { { 1600, 600 }, { 900, 900 }, { 1700, 1000 }, { 700, 500 }, { 1200, 1000 }, { 640, 380 } };

    for (const auto& size : sizes)
    {
        const auto label = name + " resized to " + std::to_string (size.width) + "x" + std::to_string (size.height);
        windows.requestBounds (hostWindow, { 0, 0, size.width, size.height });

        EXPECT_TRUE (waitFor ([&] { return windows.getScreenBounds (hostWindow).withZeroOrigin() == juce::Rectangle<int> (size.width, size.height); },
                              settleTimeoutMs))
            << label << ": the host's window is " << windows.getScreenBounds (hostWindow).toString() << "; the plug-in window's "
            << windows.describeSizeHints (pluginWindow);

        grab = waitForPlacement (editor, problems);
        EXPECT_EQ (problems, "") << label << " (plug-in window " << windows.getScreenBounds (pluginWindow).toString()
                                 << ", editor " << editor.toString() << "); " << describe (grab, "resized", true);

        // The host kept the size it was given (a window that cannot shrink springs back).
        EXPECT_EQ (windows.getScreenBounds (hostWindow).withZeroOrigin().toString(), juce::Rectangle<int> (size.width, size.height).toString())
            << label;
    }

    // Quitting writes the plug-in's settings: the default size for new windows is the last one shown.
    EXPECT_TRUE (host.terminate (15000)) << name << " did not quit when asked";
    EXPECT_EQ (readSetting ("defaultWidth"), juce::String (editor.getWidth())) << name;
    EXPECT_EQ (readSetting ("defaultHeight"), juce::String (editor.getHeight())) << name;
}

TEST_P (RealLv2HostTest, TheCornerGripNeverLeavesTheEditorCutOff)
{
    // The editor's corner grip dragged outward with the pointer, as a hand does, through the X
    // server. Neither host follows a plug-in's request to resize (suil's GTK wrapper gives the
    // plug-in's window the size of its widget again at once; its Qt wrapper grows its widget
    // inside a main window that keeps its size), so the editor must end inside the host's
    // window, shown whole, and the size stored for new windows must be one that was shown.
    const std::string name = GetParam();
    vk::test::XTestInput pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "the X server has no XTEST extension";
    ASSERT_TRUE (findWindows()) << name << ": no plug-in window appeared\n"
                                << host.getLogTail();

    juce::Rectangle<int> editor;
    std::string problems;
    auto grab = waitForPlacementUntouched (editor, problems);
    ASSERT_EQ (problems, "") << name << " at opening; " << describe (grab, "grip-opening", true);

    // The pointer onto the grip, as a hand brings it there.
    const auto editorOnScreen = editor + windows.getScreenBounds (pluginWindow).getPosition();
    ASSERT_TRUE (vk::test::CornerGrip::bringPointerOntoGrip (
        pointer, editorOnScreen, [this] { return grabPluginWindow(); }, [] (std::function<bool()> condition, int timeoutMs) { return waitFor (condition, timeoutMs); }))
        << name << ": the plug-in did not take the pointer";
    const auto grip = vk::test::CornerGrip::pointOnGrip (editorOnScreen);

    // 200 x 110 pixels outward in 20 steps at a hand's pace (a step every 40 ms); the sizes the
    // plug-in's window takes (its configure events) are gathered after each step.
    windows.watchSizes (pluginWindow);
    std::vector<std::vector<std::string>> sizesAfterStep;
    pointer.press();
    constexpr int steps = 20;
    for (int step = 1; step <= steps; ++step)
    {
        pointer.moveTo (grip + juce::Point<int> (200, 110) * step / steps);
        juce::Thread::sleep (40);
        sizesAfterStep.push_back (windows.takeSizeChanges());
    }
    pointer.release();
    grabber.warpPointer (screen().getRight() - 1, screen().getBottom() - 1);

    std::ostringstream seen;
    for (size_t i = 0; i < sizesAfterStep.size(); ++i)
        for (const auto& size : sizesAfterStep[i])
            seen << "step " << i + 1 << ": " << size << "; ";

    // The drag reached the grip: the plug-in tried to grow its window (what a host then does
    // with it differs).
    EXPECT_FALSE (std::all_of (sizesAfterStep.begin(), sizesAfterStep.end(), [] (const auto& sizes) { return sizes.empty(); }))
        << name << ": the plug-in's window never changed size: the drag did not take the grip";

    // The second half of the drag changed nothing: the plug-in no longer grows its window only
    // to have the host put it back (or cut it off) at every step.
    for (int step = steps / 2 + 1; step <= steps; ++step)
        EXPECT_TRUE (sizesAfterStep[(size_t) step - 1].empty()) << name << ": the plug-in's window took these sizes during the drag: " << seen.str();

    // In the end the plug-in's window lies inside the host's, and shows the editor whole.
    const auto inside = [&] { return windows.getScreenBounds (hostWindow).contains (windows.getScreenBounds (pluginWindow)); };
    EXPECT_TRUE (waitFor (inside, settleTimeoutMs)) << name << ": the plug-in's window " << windows.getScreenBounds (pluginWindow).toString()
                                                    << " reaches out of the host's " << windows.getScreenBounds (hostWindow).toString()
                                                    << "; sizes during the drag: " << seen.str();
    grab = waitForPlacement (editor, problems);
    EXPECT_EQ (problems, "") << name << " after the drag (plug-in window " << windows.getScreenBounds (pluginWindow).toString()
                             << ", editor " << editor.toString() << "); " << describe (grab, "grip-after", true);

    // Quitting writes the plug-in's settings: the default size for new windows is one shown whole.
    EXPECT_TRUE (host.terminate (15000)) << name << " did not quit when asked";
    EXPECT_EQ (readSetting ("defaultWidth"), juce::String (editor.getWidth())) << name;
    EXPECT_EQ (readSetting ("defaultHeight"), juce::String (editor.getHeight())) << name;
}

// A value typed into a field of the settings panel, as a user types it: pointer and keyboard
// through the X server (XTEST), which the window manager and the host see as a user's. The user
// is busy in another window first; the double click on the plug-in's Max Freq field brings the
// host's window to the front (which takes the input focus for itself, as it activates) and
// opens the field with its number selected; the typed value must reach the plug-in, whose
// picture then spans a narrower frequency range.
TEST_P (RealLv2HostTest, AValueTypedIntoAFieldReachesThePlugIn)
{
    const std::string name = GetParam();
    vk::test::XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "the X server has no XTEST extension";
    juce::Rectangle<int> editor;
    juce::Image grab;
    ASSERT_EQ (openWithTone (editor, grab), "");

    const auto origin = windows.getScreenBounds (pluginWindow).getPosition() + editor.getPosition();

    input.click (origin + vk::test::PictureProbe::settingsButtonCentre (editor.getWidth()));
    ASSERT_TRUE (waitForSettingsPanel (editor, true, grab)) << name << ": the settings panel did not open; " << describe (grab, "typing-settings", true);

    // Another window of the desktop takes the user's attention (and the input focus).
    juce::Component elsewhere;
    elsewhere.setWantsKeyboardFocus (true);
    elsewhere.setBounds (screen().getRight() - 320, screen().getBottom() - 220, 300, 200);
    elsewhere.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    elsewhere.setVisible (true);
    input.click (elsewhere.getScreenBounds().getCentre());
    EXPECT_TRUE (vk::test::pumpMessagesUntil ([&] { return elsewhere.hasKeyboardFocus (false); }, settleTimeoutMs))
        << "the other window did not get the focus";

    // Max Freq: 12000 Hz at 48 kHz is half the Nyquist frequency. The user types once the field
    // shows itself open (its number selected).
    const auto field = vk::test::PictureProbe::settingsFieldArea (editor.getWidth(), editor.getHeight(), { 199, 602, 170, 39 });
    const auto closedField = grabPluginWindow();
    input.click (origin + field.getCentre(), 2);
    ASSERT_TRUE (waitFor ([&] { return vk::test::PictureProbe::countDifferentPixels (closedField, grab = grabPluginWindow(), field + editor.getPosition()) > 0; },
                          settleTimeoutMs))
        << name << ": the double click opened no field; " << describe (grab, "typing-field", true);
    input.type ("12000");
    input.pressKey ("Return");

    // The panel closed again, the picture is right of the side bar; the tone's line moves to
    // where the narrower range puts it.
    input.click (origin + vk::test::PictureProbe::settingsButtonCentre (editor.getWidth()));
    ASSERT_TRUE (waitForSettingsPanel (editor, false, grab)) << name << ": the settings panel did not close; " << describe (grab, "typing-closing", true);

    const auto picture = vk::test::PictureProbe::spectrogramArea (editor.getWidth(), editor.getHeight());
    const auto row = vk::test::PictureProbe::expectedRowForRange (toneHz, 12000.0, picture.getHeight());
    vk::test::PictureProbe::LineSearch line;
    EXPECT_TRUE (waitForToneLine (picture, row, line, grab))
        << name << ": the typed maximum frequency did not reach the plug-in: no tone line at row " << row << " (at " << vk::test::PictureProbe::expectedRow (toneHz, sampleRate, picture.getHeight()) << " for the whole range); " << line.describe() << "; " << describe (grab, "typed", true);
}

// jalv asks the plug-in for its values (patch:Get) when it opens the plug-in's window, and
// shows in its own controls, and passes on to the window, what the plug-in reports. A new
// instance has changed nothing: it must report every parameter all the same, each at its
// default (the colour map at the first one: the settings file names no colour map chosen).
TEST_P (RealLv2HostTest, TheHostHearsTheValueOfEveryParameterItAsksFor)
{
    const std::string name = GetParam();

    // jalv.qt5 reads no options (it takes its last argument as the plug-in and ignores -d), so
    // it prints no messages to read.
    if (name != "jalv.gtk3")
        GTEST_SKIP() << name << " prints no messages between the plug-in and its window";

    // The host again, printing the messages between the plug-in and its window (-d), line by
    // line as they come.
    ASSERT_TRUE (host.terminate (10000)) << name << " did not quit when asked";
    const auto hostLog = logs.getChildFile ("host-dump.log");
    ASSERT_TRUE (host.start ({ "stdbuf", "-oL", "-eL", GetParam(), "-d", pluginUri }, environment, hostLog)) << name;

    const std::map<juce::String, double> defaults { { "mode", 1.0 }, { "fftSize", 3.0 }, { "hiDPI", 0.0 }, { "freeze", 0.0 }, { "drawMode", 0.0 }, { "floor", -100.0 }, { "ceiling", 0.0 }, { "minFreq", 0.0 }, { "maxFreq", 100.0 }, { "speed", 60.0 }, { "ruler", 0.0 }, { "freqScale", 1.0 }, { "colourMap", 0.0 } };

    bool asked = false;
    std::string missing;
    waitFor ([&] {
        const auto text = hostLog.loadFileAsString();
        asked = vk::test::JalvDump::askedForValues (text);
        missing = vk::test::HostedState::describeDifferences (defaults, vk::test::JalvDump::reportedValues (text, pluginUri));
        return (asked && missing.empty()) || ! host.isRunning();
    },
             startTimeoutMs);

    ASSERT_TRUE (asked) << name << " never asked the plug-in for its values\n"
                        << host.getLogTail (40);
    EXPECT_EQ (missing, "") << name << ": the plug-in did not report these values\n"
                            << host.getLogTail (40);
}

// The "Save Preset as..." dialog (JUCE's own: no desktop dialog is installed here) as a user
// drives it through the X server, with a tone playing: the presets menu opened from the settings
// panel, the dialog's name field clicked, a name typed, Return. The closing dialog uncovers the
// part of the panel it lay over, which must show the panel again at once, as it looked before
// the dialog opened. The pointer stays where the dialog left it until then: any input reaching
// the plug-in's window would get a late repaint going, as a user's next move did. Saved several
// times over, since how long the uncovered part stayed unpainted differed from one save to the
// next (often for seconds, sometimes not at all).
TEST_P (RealLv2HostTest, WhatTheSaveDialogCoveredIsPaintedAgainWhenItCloses)
{
    const std::string name = GetParam();
    vk::test::XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "the X server has no XTEST extension";
    juce::Rectangle<int> editor;
    juce::Image grab;
    ASSERT_EQ (openWithTone (editor, grab), "");

    const auto pluginOnScreen = windows.getScreenBounds (pluginWindow).getPosition();
    input.click (pluginOnScreen + editor.getPosition() + vk::test::PictureProbe::settingsButtonCentre (editor.getWidth()));
    ASSERT_TRUE (waitForSettingsPanel (editor, true, grab)) << name << ": the settings panel did not open; " << describe (grab, "save-settings", true);

    // In the plug-in's window: the panel, and its menu button; the menu opens below the button
    // with items as high as the button, "Save Preset as..." second.
    const auto panel = vk::test::PictureProbe::settingsFieldArea (editor.getWidth(), editor.getHeight(), { 0, 0, 402, 1000 }) + editor.getPosition();
    const auto menuButton = vk::test::PictureProbe::settingsFieldArea (editor.getWidth(), editor.getHeight(), { 200, 36, 46, 46 }) + editor.getPosition();
    const auto saveAsItem = juce::Point<int> (menuButton.getCentreX(), menuButton.getBottom() + menuButton.getHeight() * 3 / 2);
    const auto presets = settingsFile().getSiblingFile ("presets");

    constexpr int saves = 8;
    for (int save = 1; save <= saves; ++save)
    {
        const auto label = name + ", save " + std::to_string (save);
        const auto presetFile = presets.getChildFile ("covered" + juce::String (save) + ".vkpreset");
        presetFile.deleteFile();

        // The panel with nothing over it, the pointer off the windows, once it stands still.
        grabber.warpPointer (screen().getRight() - 1, screen().getBottom() - 1);
        juce::Image before;
        ASSERT_TRUE (waitFor ([&] {
            const auto previous = before;
            before = grabPluginWindow();
            return vk::test::PictureProbe::countDifferentPixels (previous, before, panel) == 0;
        },
                              settleTimeoutMs))
            << label << ": the settings panel does not stand still; " << describe (before, "save-before", true);

        input.click (pluginOnScreen + menuButton.getCentre());
        ASSERT_TRUE (waitFor ([&] { return vk::test::PictureProbe::countDifferentPixels (before, grab = grabPluginWindow(), panel) > 0; }, settleTimeoutMs))
            << label << ": the presets menu did not open; " << describe (grab, "save-menu", true);

        // To the item at a hand's pace (a step every 40 ms), as a menu takes a click only once it
        // has been open for a moment (the release of the click that opened it is no choice).
        for (int step = 1; step <= 8; ++step)
        {
            input.moveTo (pluginOnScreen + menuButton.getCentre() + (saveAsItem - menuButton.getCentre()) * step / 8);
            juce::Thread::sleep (40);
        }
        input.click (pluginOnScreen + saveAsItem);
        ForeignWindows::WindowId dialog = 0;
        ASSERT_TRUE (waitFor ([&] { return (dialog = findDialogWindow()) != 0; }, startTimeoutMs))
            << label << ": no save dialog appeared; " << describe (grabPluginWindow(), "save-no-dialog", true);

        // The user clicks the dialog's name field once the dialog stands still where it shows and
        // has the keyboard, and types once the field shows that it took the keyboard's focus:
        // keys typed sooner can overtake the click, which the window manager holds while it
        // activates the window clicked. JUCE's dialog puts the field across its middle, 62 pixels
        // above its bottom edge (the row of buttons below it takes 46, the file browser's margin
        // 5, half the field 11).
        juce::Rectangle<int> dialogOnScreen, fieldArea;
        juce::Point<int> nameField;
        juce::Image field;
        ASSERT_TRUE (waitFor ([&] {
            const auto previousBounds = dialogOnScreen;
            const auto previousField = field;
            dialogOnScreen = windows.getScreenBounds (dialog);
            nameField = { dialogOnScreen.getCentreX(), dialogOnScreen.getBottom() - 62 };
            fieldArea = juce::Rectangle<int> (dialogOnScreen.getWidth() / 2, 28).withCentre (nameField);
            field = grabber.grabScreenArea (fieldArea);
            return windows.hasInputFocus (dialog) && dialogOnScreen == previousBounds
                   && vk::test::PictureProbe::countDifferentPixels (previousField, field, field.getBounds()) == 0;
        },
                              settleTimeoutMs))
            << label << ": the dialog did not settle with the keyboard; " << describe (grabber.grabScreenArea (dialogOnScreen), "save-dialog-shown", true);
        ASSERT_FALSE ((panel + pluginOnScreen).contains (nameField))
            << label << ": the pointer would be left over the panel (dialog at " << dialogOnScreen.toString() << ")";

        input.click (nameField);
        ASSERT_TRUE (waitFor ([&] { return vk::test::PictureProbe::countDifferentPixels (field, grabber.grabScreenArea (fieldArea), field.getBounds()) > 0; },
                              settleTimeoutMs))
            << label << ": the name field did not take the keyboard; " << describe (grabber.grabScreenArea (dialogOnScreen), "save-dialog-focus", true);
        input.type ("covered" + juce::String (save));
        input.pressKey ("Return");

        ASSERT_TRUE (waitFor ([&] { return findDialogWindow() == 0; }, settleTimeoutMs))
            << label << ": the dialog did not close on Return; " << describe (grabber.grabScreenArea (dialogOnScreen), "save-dialog-open", true);
        EXPECT_TRUE (waitFor ([&] { return presetFile.existsAsFile(); }, settleTimeoutMs))
            << label << ": nothing saved as " << presetFile.getFullPathName() << "; the folder holds: " << listFiles (presets);

        // At once: before the moving picture beside the panel has moved a dozen times (on a
        // loaded machine it moves more slowly, and the repaint comes later, alike). Text drawn
        // again within a repainted area whose edge cuts through its letters may come out a
        // level lighter or darker there.
        const auto picture = juce::Rectangle<int>::leftTopRightBottom (panel.getRight(), editor.getY(), editor.getRight(), editor.getBottom());
        int moves = 0, differing = -1;
        auto previous = grabPluginWindow();
        waitFor ([&] {
            grab = grabPluginWindow();
            if ((differing = vk::test::PictureProbe::countDifferentPixels (before, grab, panel, 2)) == 0)
                return true;

            moves += vk::test::PictureProbe::countDifferentPixels (previous, grab, picture) > 0 ? 1 : 0;
            previous = grab;
            return moves >= 12;
        },
                 settleTimeoutMs);
        EXPECT_EQ (differing, 0) << label << ": " << differing << " pixels of the settings panel " << panel.toString() << " still differ from what it showed before the dialog "
                                 << (dialogOnScreen - pluginOnScreen).toString() << " covered it, after the picture moved " << moves << " times; "
                                 << describe (grab, "save-uncovered", true)
                                 << "\nbefore the dialog: " << vk::test::PictureProbe::save (before, juce::String (name) + "-save-before", true);
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, RealLv2HostTest, testing::Values ("jalv.gtk3", "jalv.qt5"),
                          [] (const testing::TestParamInfo<const char*>& paramInfo) { return juce::String (paramInfo.param).replaceCharacter ('.', '_').toStdString(); });
