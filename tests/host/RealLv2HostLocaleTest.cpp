// The built LV2 bundle in a real Linux host started from a German desktop session: Debian's
// jalv.gtk3, whose GTK takes the process's locale from LANG and LC_ALL (de_DE.UTF-8, made by the
// build: tests/support/CommaLocale.h), so the C library writes and reads decimals with a comma.
// The host restores a saved state into the plug-in (jalv's -l) on a JACK server with the dummy
// driver; the plug-in reports every value it took back to the host, which jalv prints (-d). The
// values must be the state's.
#include "tests/host/HostedState.h"
#include "tests/host/JalvDump.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <unistd.h>

namespace
{
using vk::test::ChildProgram;

constexpr const char* pluginUri = "https://plugins.vaskor.com/nure";
constexpr const char* host = "jalv.gtk3";

// Generous: a loaded two-core machine starts GTK, a sound server and the plug-in at once.
constexpr int startTimeoutMs = 30000;

/** A saved state as jalv keeps one (a folder with state.ttl and its manifest), holding the
    plug-in's own state with the values of the host tests as JUCE's LV2 wrapper stores it. */
void writeStateFolder (const juce::File& folder)
{
    auto state = vk::test::HostedState::makePluginXml (vk::test::HostedState::nonDefaultValues());
    state.setAttribute ("lockedParams", "freeze");

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);

    folder.createDirectory();
    folder.getChildFile ("manifest.ttl")
        .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                          "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n<state.ttl>\n\ta pset:Preset ;\n"
                          "\tlv2:appliesTo <"
                          + juce::String (pluginUri) + "> ;\n\trdfs:seeAlso <state.ttl> .\n");
    folder.getChildFile ("state.ttl")
        .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                          "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n<>\n\ta pset:Preset ;\n\tlv2:appliesTo <"
                          + juce::String (pluginUri) + "> ;\n\tstate:state [\n\t\t<" + pluginUri + ":StateString> \""
                          + blob.toBase64Encoding() + "\"\n\t] .\n");
}

} // namespace

//==============================================================================
TEST (RealLv2HostLocaleTest, JalvInAGermanSessionRestoresASavedState)
{
    for (const auto* program : { host, "jackd", "jack_lsp", "stdbuf" })
        ASSERT_NE (ChildProgram::find (program), juce::File())
            << program << " is missing: scripts/packages.sh installs the real hosts and JACK";
    ASSERT_TRUE (vk::test::CommaLocale::getFolder().getChildFile (vk::test::CommaLocale::name).isDirectory())
        << vk::test::CommaLocale::name << " was not made in " << vk::test::CommaLocale::getFolder().getFullPathName()
        << ": the build makes it with localedef from Debian's \"locales\" package (scripts/packages.sh installs it)";

    const auto home = vk::test::getTestHome();
    const auto logs = home.getChildFile ("real-host-locale-logs");
    const auto stateFolder = home.getChildFile ("jalv-state");
    writeStateFolder (stateFolder);

    // No update check (no network).
    const auto settings = home.getChildFile ("config/Vaskor/Nure/Nure.settings");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"settings\">"
                              "<settings checkForUpdates=\"0\"/></VALUE></PROPERTIES>\n");

    // A server of this test's own, which no client may start by itself; the system's data
    // folders (themes, fonts), which the test's own environment hides.
    ChildProgram::Environment environment { { "JACK_DEFAULT_SERVER", "nure-locale-" + std::to_string (getpid()) },
                                            { "JACK_NO_START_SERVER", "1" },
                                            { "LV2_PATH", NURE_TEST_LV2_FOLDER },
                                            { "NO_AT_BRIDGE", "1" },
                                            { "XDG_DATA_DIRS", "/usr/local/share:/usr/share" } };

    ChildProgram server (SIGINT), jalv;
    ASSERT_TRUE (server.start ({ "jackd", "-n", *environment["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", "48000", "-p", "512" },
                               environment, logs.getChildFile ("jackd.log")));
    ASSERT_TRUE (vk::test::pumpMessagesUntil ([&] {
        ChildProgram tool;
        return tool.start ({ "jack_lsp" }, environment, logs.getChildFile ("jack-tool.log")) && tool.waitForExit (10000) == 0;
    },
                                              startTimeoutMs))
        << "the JACK server did not start:\n"
        << server.getLogTail();

    // The host in the German session; its output line by line, so that it can be read as it comes.
    auto session = environment;
    for (const auto& [variable, value] : vk::test::CommaLocale::sessionEnvironment())
        session[variable] = value;
    const auto hostLog = logs.getChildFile ("host.log");
    ASSERT_TRUE (jalv.start ({ "stdbuf", "-oL", "-eL", host, "-d", "-l", stateFolder.getFullPathName().toStdString(), pluginUri },
                             session, hostLog));

    // The plug-in reports the values that changed: all but "freeze", which the state leaves off.
    auto restoredValues = vk::test::HostedState::nonDefaultValues();
    restoredValues.erase ("freeze");

    // jalv writes its update rate with the C library: a comma there shows that the host really
    // runs in the comma locale.
    std::string missing;
    juce::String rateLine;
    vk::test::pumpMessagesUntil ([&] {
        const auto text = hostLog.loadFileAsString();
        missing = vk::test::HostedState::describeDifferences (restoredValues, vk::test::JalvDump::reportedValues (text, pluginUri));
        rateLine = text.fromFirstOccurrenceOf ("Update rate:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        return (missing.empty() && rateLine.isNotEmpty()) || ! jalv.isRunning();
    },
                                 startTimeoutMs);

    EXPECT_TRUE (rateLine.containsChar (',')) << host << " does not write decimals with a comma (its update rate reads \""
                                              << rateLine << "\"), so it does not run in " << vk::test::CommaLocale::name
                                              << ":\n"
                                              << jalv.getLogTail (40);
    EXPECT_EQ (missing, "") << host << " in " << vk::test::CommaLocale::name << ": the plug-in did not take the saved state\n"
                            << jalv.getLogTail (40);

    EXPECT_TRUE (jalv.terminate (10000)) << host << " did not quit when asked";
    server.terminate (5000);
}
