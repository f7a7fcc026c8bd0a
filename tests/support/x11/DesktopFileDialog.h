#pragma once

#include <juce_core/juce_core.h>

// JUCE asks once per process whether the desktop offers a file dialog of its own (zenity or
// kdialog, looked up through PATH) and keeps that answer for good, so whichever test asked first
// would decide for every test after it in the same program. Every window test program therefore
// settles the answer before its first test (a GoogleTest environment in DesktopFileDialog.cpp):
//  - "none", whatever this machine has installed: the tests drive JUCE's own dialog and never
//    start a real desktop one;
//  - "yes" in a program that runCurrentTestWithStandIn starts: a stand-in dialog program lies
//    first in its PATH.
namespace vk::test::DesktopFileDialog
{
/** True when this program runs with a stand-in desktop dialog (so JUCE's answer is "yes"). */
bool hasStandIn();

/** Runs the current test again, alone, in a new run of this test program whose desktop dialog
    is the stand-in: folder holds an executable "zenity" (or "kdialog") and comes first in the
    new program's PATH. True when the test ran there and passed (not skipped); what the program
    printed goes into output. Message thread, from inside a test. */
bool runCurrentTestWithStandIn (const juce::File& folder, juce::String& output);
} // namespace vk::test::DesktopFileDialog
