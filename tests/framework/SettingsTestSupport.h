#pragma once

#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestEnvironment.h"

#include <juce_core/juce_core.h>

namespace vk::test
{
/** A fresh, empty folder inside the temporary test home, named after the running test. */
inline juce::File createFreshTestFolder (const juce::String& name)
{
    auto folder = getTestHome().getNonexistentChildFile (juce::File::createLegalFileName (name), {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace vk::test
