#pragma once

#include <juce_core/juce_core.h>

namespace vk::test
{
/** The temporary folder that stands in for the user's home during a test run.
    HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_DATA_DIRS all point inside it,
    so no test reads or writes the real per-user or system folders. */
juce::File getTestHome();

/** Points the environment at a fresh temporary home; called once by main(). */
void installTestHome();

/** When CTest gave this test an X display of its own (the test command starts one Xvfb
    server per parallel job and hands them out as the resource "displays"), points DISPLAY at
    it, so that window tests running at the same time never share a pointer or keyboard
    focus. Otherwise DISPLAY stays as it is. Called once by main(), before JUCE starts. */
void useAllocatedDisplay();

/** Removes the temporary home; called once by main() at exit. */
void removeTestHome();

/** The whole of a test program's main(): every test program runs with a temporary home folder
    and an initialised JUCE message manager; the test body itself runs on the message thread.
    The exit code of the run. */
int runTestProgram (int argc, char** argv);
} // namespace vk::test
