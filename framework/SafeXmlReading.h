#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vk::pluginCore
{
/** The deepest element nesting that host states and preset files may use. Anything deeper
    is refused before it is parsed: the parser, the value-tree conversion and the merge are
    all recursive, and a crafted blob must not exhaust the stack. */
inline constexpr int maximumStateXmlDepth = 64;

/** Any thread. Parses an XML document, or returns null when it is not XML or nests its
    elements deeper than maximumStateXmlDepth. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

/** Any thread. Reads and parses a whole UTF-8 file the same way (a leading byte-order mark
    is skipped); null when it cannot be read or is not valid UTF-8. */
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file);

/** Any thread. The same check as AudioProcessor::getXmlFromBinary, then parseXmlSafely:
    at least 9 bytes, JUCE's magic number, a positive length (the text read is the shorter
    of that length and the bytes present), and the text must be valid UTF-8. */
std::unique_ptr<juce::XmlElement> parseXmlFromBinarySafely (const void* data, int sizeInBytes);

/** Any thread. An upper bound of the element nesting of an XML text (comments, CDATA,
    processing instructions and quoted attribute values are skipped). */
int estimateXmlNestingDepth (const juce::String& text);
} // namespace vk::pluginCore
