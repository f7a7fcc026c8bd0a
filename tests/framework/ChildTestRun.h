#pragma once

#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace vk::test
{
/** A test that needs other processes (a process-wide file size limit, several programs closing
    at once) runs this test program again, running only itself, in the role it names; the run
    in a role does that role's part and nothing else. */
namespace ChildTestRun
{
/** The variable that names the role of a run started by startCurrentTestAgain. */
constexpr const char* roleVariable = "NURE_TEST_CHILD_ROLE";

/** The role this run plays; empty in an ordinary run. */
inline juce::String getRole()
{
    const char* role = std::getenv (roleVariable);
    return role != nullptr ? juce::String (role) : juce::String();
}

/** A variable the parent handed to this run (empty when absent). */
inline juce::String getVariable (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

/** Starts this program again, running only the current test (with its parameter), in the
    role given and with the further variables; its output goes to log. A run in a role starts
    no further runs. */
inline bool startCurrentTestAgain (ChildProgram& child, const juce::String& role, ChildProgram::Environment variables,
                                   const juce::File& log)
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr || getRole().isNotEmpty())
        return false;

    variables[roleVariable] = role.toStdString();
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto filter = std::string (test->test_suite_name()) + "." + test->name();
    return child.start ({ program.getFullPathName().toStdString(), "--gtest_filter=" + filter }, variables, log);
}

/** Whether a run ended well: exit code 0 and its one test passed (not skipped). */
inline bool endedWell (ChildProgram& child, const juce::File& log, int timeoutMs)
{
    const auto exitCode = child.waitForExit (timeoutMs);
    const auto output = log.loadFileAsString();
    return exitCode == 0 && output.contains ("[  PASSED  ] 1 test") && ! output.contains ("[  SKIPPED ]");
}
} // namespace ChildTestRun
} // namespace vk::test
