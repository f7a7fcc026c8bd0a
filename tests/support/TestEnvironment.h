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

/** Removes the temporary home; called once by main() at exit. */
void removeTestHome();
} // namespace vk::test
