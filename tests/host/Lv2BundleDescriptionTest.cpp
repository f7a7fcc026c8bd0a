// The LV2 bundle's description as hosts read it: the Turtle files that the build writes beside
// the plug-in's binary, read by Debian's own tools (sordi turns them into triples, lv2_validate
// checks them against the LV2 specifications installed on this machine).
#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>
#include <set>

namespace
{
using vk::test::ChildProgram;

constexpr int toolTimeoutMs = 60000;
const juce::String presetType = "<http://lv2plug.in/ns/ext/presets#Preset>";
const juce::String rdfType = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>";
const juce::String rdfsLabel = "<http://www.w3.org/2000/01/rdf-schema#label>";

juce::File bundle()
{
    return juce::File (NURE_TEST_LV2_FOLDER).getChildFile ("Vaskor-Nure.lv2");
}

/** Runs a tool on the bundle's files and returns what it wrote, or an empty text with a failure. */
juce::String runTool (const std::vector<std::string>& arguments, const juce::String& logName, int& exitCode)
{
    const auto log = vk::test::getTestHome().getChildFile ("bundle-description").getChildFile (logName);
    log.getParentDirectory().createDirectory();

    ChildProgram tool;
    exitCode = -1;
    if (! tool.start (arguments, {}, log))
    {
        ADD_FAILURE() << arguments.front() << " did not start";
        return {};
    }

    exitCode = tool.waitForExit (toolTimeoutMs);
    EXPECT_NE (exitCode, -1) << arguments.front() << " did not end within " << toolTimeoutMs << " ms";
    return log.loadFileAsString();
}

/** One triple of an N-Triples line ("<s> <p> o ."); the object is kept as written. */
struct Triple
{
    juce::String subject, predicate, object;
};

std::vector<Triple> parseNTriples (const juce::String& text)
{
    std::vector<Triple> triples;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto trimmed = line.trim();
        if (! trimmed.endsWith (" ."))
            continue;

        const auto subject = trimmed.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = trimmed.fromFirstOccurrenceOf (" ", false, false);
        const auto predicate = rest.upToFirstOccurrenceOf (" ", false, false);
        const auto object = rest.fromFirstOccurrenceOf (" ", false, false).dropLastCharacters (2).trim();
        triples.push_back ({ subject, predicate, object });
    }
    return triples;
}
} // namespace

// A host lists each preset of the manifest in its preset menu by its label: a preset without
// one shows as a blank entry (jalv, Qtractor) that changes nothing when chosen.
TEST (Lv2BundleDescription, EveryPresetItDescribesHasAName)
{
    ASSERT_NE (ChildProgram::find ("sordi"), juce::File()) << "sordi is missing: scripts/packages.sh installs it";
    const auto manifest = bundle().getChildFile ("manifest.ttl");
    ASSERT_TRUE (manifest.existsAsFile()) << manifest.getFullPathName();

    int exitCode = -1;
    const auto text = runTool ({ "sordi", "-o", "ntriples", manifest.getFullPathName().toStdString(),
                                 juce::URL (manifest).toString (false).toStdString() },
                               "manifest.nt", exitCode);
    ASSERT_EQ (exitCode, 0) << text;

    const auto triples = parseNTriples (text);
    ASSERT_FALSE (triples.empty()) << text;

    std::set<juce::String> presets;
    std::map<juce::String, juce::StringArray> labels;
    for (const auto& t : triples)
    {
        if (t.predicate == rdfType && t.object == presetType)
            presets.insert (t.subject);
        if (t.predicate == rdfsLabel)
            labels[t.subject].add (t.object);
    }

    for (const auto& preset : presets)
    {
        const auto& names = labels[preset];
        EXPECT_FALSE (names.isEmpty()) << preset << " has no label";
        for (const auto& name : names)
            EXPECT_TRUE (name.unquoted().trim().isNotEmpty()) << preset << " is labelled " << name;
    }
}

// lv2_validate checks every statement of the description against the specifications. What it
// still reports comes from the way JUCE 7.0.5 describes every plug-in, none of it about what a
// host shows of this one: port properties (lv2:portProperty) on parameters, which the schema
// defines for ports only; the plug-in's maintainer and release, whose properties the schema
// defines for doap:Project; and the UI's ui:noUserResize and opts:interface, which the schema
// does not declare as extension data or a feature. Anything else is a fault of ours.
TEST (Lv2BundleDescription, TheValidatorFindsNothingButJucesOwnSchemaMismatches)
{
    ASSERT_NE (ChildProgram::find ("lv2_validate"), juce::File()) << "lv2_validate is missing: scripts/packages.sh installs lv2-dev";
    ASSERT_NE (ChildProgram::find ("sord_validate"), juce::File()) << "sord_validate is missing: scripts/packages.sh installs sordi";

    std::vector<std::string> arguments { "lv2_validate" };
    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
    {
        const auto file = bundle().getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        arguments.push_back (file.getFullPathName().toStdString());
    }

    int exitCode = -1;
    const auto text = runTool (arguments, "lv2_validate.log", exitCode);
    ASSERT_TRUE (text.contains ("Found ")) << "no summary from the validator:\n"
                                           << text;

    // Each report is a line "error: ..." or "warning: ..." followed by its statement, indented.
    juce::StringArray reports;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.startsWith ("error:") || line.startsWith ("warning:"))
            reports.add (line);
        else if (line.startsWith (" ") && ! reports.isEmpty())
            reports.getReference (reports.size() - 1) << " |" << line.trim();
    }

    const auto isJucesOwn = [] (const juce::String& report) {
        return (report.startsWith ("error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port>")
                && report.contains ("http://lv2plug.in/ns/lv2core#portProperty"))
               || report.startsWith ("error: Subject not in domain <http://usefulinc.com/ns/doap#Project>")
               || (report.startsWith ("error: Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>")
                   && report.contains ("http://lv2plug.in/ns/extensions/ui#noUserResize"))
               || (report.startsWith ("error: Object not in range <http://lv2plug.in/ns/lv2core#Feature>")
                   && report.contains ("http://lv2plug.in/ns/ext/options#interface"));
    };

    for (const auto& report : reports)
        EXPECT_TRUE (isJucesOwn (report)) << report;
}
