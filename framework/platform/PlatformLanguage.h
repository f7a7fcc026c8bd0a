#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** The language in which the user wants to read the interface. */
struct PlatformLanguage
{
    /** Returns the user's display language as a lower-case ISO 639 code, e.g. "fr".

        On Linux the first non-empty variable of LC_ALL, LC_MESSAGES and LANG decides (the
        order in which the C library itself looks for message texts); a locale name such
        as "pt_BR.UTF-8@euro" gives "pt". "C", "POSIX", no variable at all, or a value
        that does not start with a two- or three-letter language code give "en".
        The process locale is never changed or queried (setlocale would affect the host).
        Other systems ask JUCE.

        Any thread may call this; it reads the environment on every call.
    */
    static juce::String getDisplayLanguage();

    /** The language code of a POSIX locale name, following the rules above. */
    static juce::String languageFromLocaleName (const juce::String& localeName);
};
} // namespace vk::pluginCore
