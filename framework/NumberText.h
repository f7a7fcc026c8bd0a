#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vk::pluginCore
{
/** Numbers read from text the same way in every locale. A host may set the process's numeric
    locale (GTK and Qt hosts call setlocale (LC_ALL, "") at start-up, so under de_DE or fr_FR
    the C library's strtod and printf take a comma as the decimal separator); states, presets,
    settings and typed values use the point whatever the host did. Every number with decimals
    that the plug-in reads from text goes through here. Whole numbers (sizes, times, indices,
    versions) are read with JUCE's integer readings, and the texts the plug-in writes come from
    JUCE's number formatting (juce::String from a number, juce::var): neither asks the locale.

    Header-only, so that the engine's layer (its tools) may read numbers here too. Any thread.
*/
namespace NumberText
{
namespace detail
{
inline bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The blanks around a number: ASCII white space only. JUCE's trim asks iswspace, which in some
// locales takes further Unicode spaces as well.
inline bool isBlank (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline std::string withoutLeadingBlanks (std::string text)
{
    text.erase (text.begin(), std::find_if_not (text.begin(), text.end(), isBlank));
    return text;
}

inline std::string withoutBlanksAround (std::string text)
{
    text.erase (std::find_if_not (text.rbegin(), text.rend(), isBlank).base(), text.end());
    return withoutLeadingBlanks (std::move (text));
}

/** A plain decimal number at the start of a text, as scanned: where it ends (0 when there is
    none), and what tells a value too small for a double from one too large. */
struct Scan
{
    size_t end = 0;
    bool negative = false;
    /** The power of ten of the first digit that is not 0 ("120" gives 2, "0.05" gives -2), before
        the exponent; meaningless when all digits are 0. */
    long long leadingPower = 0;
    bool exponentNegative = false;
    size_t exponentStart = 0, exponentEnd = 0;
};

/** A sign, digits with at most one point (at least one digit), then an exponent when one with
    digits follows. */
inline Scan scanPlainDecimal (const std::string& text)
{
    Scan scan;
    size_t i = 0;

    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        scan.negative = text[i++] == '-';

    size_t digits = 0;
    bool significant = false;

    for (; i < text.size() && isDigit (text[i]); ++i, ++digits)
    {
        if (significant)
            ++scan.leadingPower;
        else if (text[i] != '0')
            significant = true;
    }

    if (i < text.size() && text[i] == '.')
    {
        long long afterPoint = 0;

        for (++i; i < text.size() && isDigit (text[i]); ++i, ++digits)
        {
            ++afterPoint;
            if (! significant && text[i] != '0')
            {
                significant = true;
                scan.leadingPower = -afterPoint;
            }
        }
    }

    if (digits == 0)
        return {};

    scan.end = i;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;
        const auto exponentNegative = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;

        const auto start = j;
        while (j < text.size() && isDigit (text[j]))
            ++j;

        if (j > start)
        {
            scan.end = j;
            scan.exponentNegative = exponentNegative;
            scan.exponentStart = start;
            scan.exponentEnd = j;
        }
    }

    return scan;
}

/** The value of a number scanned above: a double of the nearest value; zero when it is too
    small for one, infinity when it is too large. */
inline double convert (const std::string& text, const Scan& scan)
{
    // from_chars reads the C locale's format whatever the process's locale is. It takes a minus
    // sign but no plus sign.
    const auto* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto* last = text.data() + scan.end;
    double value = 0.0;
    const auto result = std::from_chars (first, last, value, std::chars_format::general);

    if (result.ec == std::errc() && result.ptr == last)
        return value;

    // Out of range: the order of magnitude (the first significant digit's power of ten plus
    // the exponent) is negative for a value too small, positive for one too large. An exponent
    // beyond a billion decides on its own.
    long long exponent = 0;
    for (auto i = scan.exponentStart; i < scan.exponentEnd; ++i)
        exponent = std::min (exponent * 10 + (text[i] - '0'), 1000000000LL);

    const auto power = scan.leadingPower + (scan.exponentNegative ? -exponent : exponent);
    const auto magnitude = power < 0 ? 0.0 : std::numeric_limits<double>::infinity();
    return scan.negative ? -magnitude : magnitude;
}
} // namespace detail

/** A plain decimal number: blanks (ASCII white space) around it, an optional sign, digits with
    at most one point (".5" and "5." count), and an optional exponent ("e" or "E", an optional
    sign, digits). Anything else gives nothing: no digits, a comma, a second point, other
    digits or spaces than ASCII ones, hexadecimal, "inf" or "nan", text after the number, a
    value too large for a double. A value too small for one reads as zero. */
inline std::optional<double> parsePlainDecimal (const juce::String& text)
{
    const auto number = detail::withoutBlanksAround (text.toStdString());
    const auto scan = detail::scanPlainDecimal (number);

    if (scan.end == 0 || scan.end != number.size())
        return std::nullopt;

    const auto value = detail::convert (number, scan);
    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** A number typed text starts with, and the text that follows it. */
struct LeadingNumber
{
    double value = 0.0;
    juce::String rest;
};

/** The number that typed text starts with, after blanks: the longest start of it that is a
    plain decimal number as above, so reading stops at a comma, a unit or a second point; and
    what follows it, as it is ("1,5k" gives 1 and ",5k"). Nothing when the text does not start
    with a number (nor do "nan", "inf" or "-inf"). Always finite: a number too large for a double
    reads as the largest double of its sign, one too small for it as zero. */
inline std::optional<LeadingNumber> splitLeadingNumber (const juce::String& text)
{
    const auto number = detail::withoutLeadingBlanks (text.toStdString());
    const auto scan = detail::scanPlainDecimal (number);

    if (scan.end == 0)
        return std::nullopt;

    constexpr auto largest = std::numeric_limits<double>::max();
    return LeadingNumber { std::clamp (detail::convert (number, scan), -largest, largest),
                           juce::String::fromUTF8 (number.data() + scan.end, (int) (number.size() - scan.end)) };
}

/** The number that typed text starts with, as splitLeadingNumber reads it. */
inline std::optional<double> findLeadingNumber (const juce::String& text)
{
    if (const auto number = splitLeadingNumber (text))
        return number->value;

    return std::nullopt;
}

/** The number that typed text starts with (findLeadingNumber); 0 when it starts with none. */
inline double readLeadingNumber (const juce::String& text)
{
    return findLeadingNumber (text).value_or (0.0);
}
} // namespace NumberText
} // namespace vk::pluginCore
