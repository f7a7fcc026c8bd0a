/*
 * Hands every test program's whole run to runTestProgram.
 */
#include "tests/support/TestEnvironment.h"

int main (int argc, char** argv)
{
    return vk::test::runTestProgram (argc, argv);
}
