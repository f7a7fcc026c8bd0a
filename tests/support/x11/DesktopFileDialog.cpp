#include "tests/support/x11/DesktopFileDialog.h"

#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace vk::test::DesktopFileDialog
{
namespace
{
// Names the stand-in's folder in a program that runCurrentTestWithStandIn starts.
constexpr const char* standInVariable = "NURE_TEST_DESKTOP_DIALOG_FOLDER";

juce::String standInFolder()
{
    const char* folder = std::getenv (standInVariable);
    return folder != nullptr ? juce::String (folder) : juce::String();
}

class SettleTheAnswer : public testing::Environment
{
public:
    void SetUp() override
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

        if (const auto folder = standInFolder(); folder.isNotEmpty())
        {
            // The stand-in stays first in PATH: JUCE starts it by name when a test opens a dialog.
            setenv ("PATH", (folder + ":" + path).toRawUTF8(), 1);
            juce::FileChooser::isPlatformDialogAvailable();
            return;
        }

        // JUCE asks "which" about both programs; with a PATH of one empty folder of our own it
        // cannot even start "which", so the answer is "none" on any machine.
        const auto empty = getTestHome().getChildFile ("no-desktop-dialog");
        empty.createDirectory();
        setenv ("PATH", empty.getFullPathName().toRawUTF8(), 1);
        juce::FileChooser::isPlatformDialogAvailable();
        setenv ("PATH", path.toRawUTF8(), 1);
    }
};

[[maybe_unused]] testing::Environment* const settleTheAnswer = testing::AddGlobalTestEnvironment (new SettleTheAnswer);
} // namespace

bool hasStandIn()
{
    return standInFolder().isNotEmpty() && juce::FileChooser::isPlatformDialogAvailable();
}

bool runCurrentTestWithStandIn (const juce::File& folder, juce::String& output)
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr)
        return false;

    if (standInFolder().isNotEmpty())
    {
        output = "this already is a run with the stand-in, and JUCE found no desktop dialog in " + standInFolder();
        return false;
    }

    const auto name = std::string (test->test_suite_name()) + "." + test->name();
    const auto log = getTestHome().getChildFile ("desktop-dialog-run.log");
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    ChildProgram run;
    const auto started = run.start ({ program.getFullPathName().toStdString(), "--gtest_filter=" + name },
                                    { { standInVariable, folder.getFullPathName().toStdString() } }, log);
    const auto exitCode = started ? run.waitForExit (120000) : -1;
    output = log.loadFileAsString();

    return exitCode == 0 && output.contains ("[  PASSED  ] 1 test") && ! output.contains ("[  SKIPPED ]");
}
} // namespace vk::test::DesktopFileDialog
