/*
 * Sets up and checks a locale whose numbers use a decimal comma. It provides the folder the locale
 * is read from, a check that the numeric locale now in force uses a comma, the variables a started
 * program needs, and a way for a host test program to take them on. ScopedCommaLocale points
 * LOCPATH at the folder before it sets the locale, then records whether the locale took.
 */
#include "tests/support/CommaLocale.h"

#include <clocale>
#include <cstdlib>

namespace vk::test
{
namespace CommaLocale
{
juce::File getFolder()
{
    return juce::File (NURE_TEST_LOCALES_DIR);
}

std::string checkInForce()
{
    const auto* conventions = std::localeconv();
    // When localeconv gives no decimal point, point stays empty, so the check fails and the
    // message shows an empty separator.
    const std::string point = conventions != nullptr && conventions->decimal_point != nullptr ? conventions->decimal_point : "";
    if (point == ",")
        return {};

    // A null argument only asks for the current name and changes nothing.
    const char* current = std::setlocale (LC_NUMERIC, nullptr);
    const char* path = std::getenv ("LOCPATH");
    return std::string ("this process's numeric locale is \"") + (current != nullptr ? current : "?") + "\", whose decimal separator is \""
           + point + "\", not the comma of " + name + " (LOCPATH=" + (path != nullptr ? path : "(unset)")
           + "). The build makes " + name + " in " + getFolder().getFullPathName().toStdString()
           + " with localedef, from the locale sources of Debian's \"locales\" package (scripts/packages.sh installs it);"
             " build again once it is installed.";
}

ChildProgram::Environment sessionEnvironment()
{
    return { { "LANG", name }, { "LC_ALL", name }, { "LOCPATH", getFolder().getFullPathName().toStdString() } };
}

void startAsHostInSession()
{
    // Each entry of sessionEnvironment has a value, so dereferencing it holds here.
    for (const auto& [variable, value] : sessionEnvironment())
        setenv (variable.c_str(), value->c_str(), 1);

    // The empty name makes setlocale read the LC_ALL and LANG values set just above.
    std::setlocale (LC_ALL, "");
}
} // namespace CommaLocale

//==============================================================================
ScopedCommaLocale::ScopedCommaLocale()
    : localePath ("LOCPATH", CommaLocale::getFolder().getFullPathName().toStdString())
{
    // The name is copied because the next setlocale call may overwrite the text it points to.
    if (const char* current = std::setlocale (LC_ALL, nullptr))
        previous = current;

    // LOCPATH was already set by the localePath member, so the locale can be found in the tests'
    // folder.
    std::setlocale (LC_ALL, CommaLocale::name);
    problem = CommaLocale::checkInForce();
}

ScopedCommaLocale::~ScopedCommaLocale()
{
    // Falls back to "C" when the earlier locale's name could not be read.
    std::setlocale (LC_ALL, previous.empty() ? "C" : previous.c_str());
}
} // namespace vk::test
