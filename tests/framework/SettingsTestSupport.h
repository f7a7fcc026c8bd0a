#pragma once

#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace vk::test
{
/** A fresh, empty folder inside the temporary test home, named after the running test. */
inline juce::File createFreshTestFolder (const juce::String& name)
{
    auto folder = getTestHome().getNonexistentChildFile (juce::File::createLegalFileName (name), {}, false);
    folder.createDirectory();
    return folder;
}

/** Collects what is written to JUCE's log (juce::Logger::writeToLog) while it lives, instead of
    standard error. Lines may come from any thread. */
class ScopedLogCapture : private juce::Logger
{
public:
    ScopedLogCapture() { juce::Logger::setCurrentLogger (this); }
    ~ScopedLogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray getLines() const
    {
        const juce::ScopedLock scopedLock (lock);
        return lines;
    }

    /** The lines that contain every one of the texts. */
    juce::StringArray linesWith (const juce::StringArray& texts) const
    {
        juce::StringArray found;
        for (const auto& line : getLines())
            if (std::all_of (texts.begin(), texts.end(), [&line] (const juce::String& t) { return line.contains (t); }))
                found.add (line);
        return found;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock scopedLock (lock);
        lines.add (message);
    }

    juce::CriticalSection lock;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE (ScopedLogCapture)
};
} // namespace vk::test
