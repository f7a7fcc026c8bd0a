// A host started from a desktop session whose language is German, as GTK and Qt hosts are: the
// session's LANG and LC_ALL name de_DE.UTF-8, and the host takes its locale from them with
// setlocale (LC_ALL, "") before anything else runs, so the C library writes and reads decimals
// with a comma in the whole process, the plug-ins it loads included.
#include "tests/support/CommaLocale.h"
#include "tests/support/TestEnvironment.h"

int main (int argc, char** argv)
{
    vk::test::CommaLocale::startAsHostInSession();
    return vk::test::runTestProgram (argc, argv);
}
