#pragma once

#include "tests/support/ChildProgram.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace vk::test
{
/** A locale that writes decimals with a comma, as a German desktop session has it, for running
    the plug-in, or a host of it, in a process whose numeric locale is not "C". GTK and Qt hosts
    call setlocale (LC_ALL, "") at start-up, which takes the locale from LC_ALL or LANG.

    The build makes the locale with localedef into a folder of the tests' own (getFolder), from
    the locale sources of Debian's "locales" package; a process finds it there through LOCPATH.
    Nothing here skips a test when the locale is missing: checkInForce says so, and the test
    fails with that.
*/
namespace CommaLocale
{
inline constexpr const char* name = "de_DE.UTF-8";

/** The folder the build made the locale in (LOCPATH). */
juce::File getFolder();

/** Empty when the process's numeric locale writes decimals with a comma; otherwise what it is,
    and how to get the comma locale. */
std::string checkInForce();

/** The variables of a desktop session in the comma locale, for a program the test starts. */
ChildProgram::Environment sessionEnvironment();

/** For a test program that is a host started in such a session: sets the session's variables
    in this process and then the locale as GTK and Qt do, setlocale (LC_ALL, ""). Only at the
    start of main(), before any other thread runs. */
void startAsHostInSession();
} // namespace CommaLocale

/** The comma locale set in this process for the lifetime of the object (setlocale (LC_ALL,
    CommaLocale::name), LOCPATH pointing at the tests' folder), and the locale before it put
    back afterwards. The test's thread, while no other thread reads the environment or the
    locale. */
class ScopedCommaLocale
{
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();

    /** Empty when the comma locale is in force; otherwise why not (see CommaLocale::checkInForce). */
    const std::string& getProblem() const noexcept { return problem; }

private:
    ScopedEnvironmentVariable localePath;
    std::string previous;
    std::string problem;

    JUCE_DECLARE_NON_COPYABLE (ScopedCommaLocale)
};
} // namespace vk::test
