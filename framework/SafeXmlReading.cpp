/*
 * Parses XML from text, from a file's bytes or from a host's binary state blob. Each input is
 * refused before it reaches juce::parseXML when it is not valid UTF-8 or nests deeper than
 * maximumStateXmlDepth. The file and binary readers pull out the bytes, parseUtf8Safely checks
 * that they are UTF-8, and parseXmlSafely checks the depth before parsing.
 */
#include "framework/SafeXmlReading.h"

#include <cstring>
#include <limits>

namespace vk::pluginCore
{
// Counts only opening tags and lowers the depth on closing tags, so depth never needs the tags to
// match. For example, "<a><b/></a>" reaches 2 at b, drops to 1 at "/>" and to 0 at "</a>", and
// returns 2.
int estimateXmlNestingDepth (const juce::String& text)
{
    auto p = text.getCharPointer();
    int depth = 0, deepest = 0;

    // Leaves p just past the terminator, or at the end of the text when the terminator never
    // appears.
    auto skipPast = [&p] (const char* terminator) {
        const auto length = (int) std::strlen (terminator);
        while (! p.isEmpty() && p.compareUpTo (juce::CharPointer_ASCII (terminator), length) != 0)
            ++p;
        if (! p.isEmpty())
            p += length;
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        // Comments and CDATA are tested before the general "<!" case because they end at their own
        // terminators, which may come after a '>' inside them.
        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
        {
            skipPast ("-->");
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
        {
            skipPast ("]]>");
            continue;
        }

        ++p;

        if (*p == '?' || *p == '!')
        {
            skipPast (">");
            continue;
        }

        if (*p == '/')
        {
            // Clamped at zero, so a stray closing tag cannot make the depth negative and hide
            // deeper nesting later on.
            depth = juce::jmax (0, depth - 1);
            skipPast (">");
            continue;
        }

        // An opening tag: read to its end, skipping quoted attribute values.
        ++depth;
        deepest = juce::jmax (deepest, depth);

        // A quoted value may hold '>' or '/', so quoted text is skipped; previous is the last
        // unquoted character, which is how "/>" is recognised.
        juce::juce_wchar quote = 0, previous = 0;
        while (! p.isEmpty())
        {
            const auto c = *p;
            ++p;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (previous == '/')
                    depth = juce::jmax (0, depth - 1);
                break;
            }

            previous = c;
        }
    }

    return deepest;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (text.isEmpty() || estimateXmlNestingDepth (text) > maximumStateXmlDepth)
        return nullptr;

    return juce::parseXML (text);
}

namespace
{
// Text that is not UTF-8 would reach JUCE's strings undecoded, where characters and byte
// offsets disagree (file paths built from it have sent juce::File into endless recursion).
std::unique_ptr<juce::XmlElement> parseUtf8Safely (const char* bytes, int numBytes)
{
    if (numBytes <= 0 || ! juce::CharPointer_UTF8::isValidString (bytes, numBytes))
        return nullptr;

    return parseXmlSafely (juce::String::fromUTF8 (bytes, numBytes));
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;

    juce::MemoryBlock content;
    // The size must fit in an int, because the rest of the code takes byte counts as int.
    if (! file.loadFileAsData (content) || content.getSize() > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    // A UTF-8 byte-order mark, which some editors put first, is no part of the text (JUCE's own
    // file reading drops it too).
    const auto* bytes = static_cast<const char*> (content.getData());
    auto numBytes = (int) content.getSize();
    if (numBytes >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
    {
        bytes += 3;
        numBytes -= 3;
    }

    return parseUtf8Safely (bytes, numBytes);
}

std::unique_ptr<juce::XmlElement> parseXmlFromBinarySafely (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    // The header is 8 bytes: the magic number, then the text length.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (stringLength <= 0)
        return nullptr;

    // With a length of 100 but only 50 bytes after the header, 50 bytes are read.
    return parseUtf8Safely (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, stringLength));
}
} // namespace vk::pluginCore
