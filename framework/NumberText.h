#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vk::pluginCore
{
/** Numbers read from text the same way in every locale. A host may set the process's numeric
    locale (GTK and Qt hosts call setlocale (LC_ALL, "") at start-up, so under de_DE or fr_FR
    the C library's strtod and printf take a comma as the decimal separator); states, presets,
    settings and typed values use the point whatever the host did. Every number with decimals
    that the plug-in reads from text goes through here. Whole numbers (sizes, times, indices,
    versions) are read with JUCE's integer readings, and the texts the plug-in writes come from
    JUCE's number formatting (juce::String from a number, juce::var): neither asks the locale.

    Any thread.
*/
namespace NumberText
{
/** A plain decimal number: blanks (ASCII white space) around it, an optional sign, digits with
    at most one point (".5" and "5." count), and an optional exponent ("e" or "E", an optional
    sign, digits). Anything else gives nothing: no digits, a comma, a second point, other
    digits or spaces than ASCII ones, hexadecimal, "inf" or "nan", text after the number, a
    value too large for a double. A value too small for one reads as zero. */
std::optional<double> parsePlainDecimal (const juce::String& text);

/** The number that typed text starts with, after blanks: the longest start of it that is a
    plain decimal number as above, so reading stops at a comma, a unit or a second point. Text
    that does not start with one reads 0 (so do "nan" and "inf"); a number too large for a
    double reads as an infinity of its sign. */
double readLeadingNumber (const juce::String& text);
} // namespace NumberText
} // namespace vk::pluginCore
