/*
 * Reads and rewrites the plug-in's own binary XML inside a JUCE host's saved state. For VST3 the
 * host state is binary XML whose "IComponent" text is the base64 component state, with the
 * plug-in's block at its start; for LV2 it is text whose quoted StateString value holds the data.
 * The two locating helpers serve both readPluginXml and withPluginXml, so reading and rewriting
 * find the same bytes; the parameter helpers build, read and compare the "PARAMS" element.
 */
#include "tests/host/HostedState.h"

#include <algorithm>
#include <cmath>

namespace vk::test::HostedState
{
namespace
{
const juce::String stateStringOpening (":StateString> \"");

/** The plug-in's data inside a VST3 component state: JUCE's binary XML block at its start
    (magic number, 32-bit length, text, a zero byte); 0 when there is none. */
size_t pluginDataLength (const juce::MemoryBlock& component)
{
    // The 4-byte magic number, the 4-byte length and the closing zero byte need at least 9 bytes.
    if (component.getSize() < 9)
        return 0;

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4));
    // Example: a length field of 100 gives 8 + 100 + 1 = 109 bytes, returned only when the
    // component holds at least 109; otherwise 0, read as no plug-in data.
    return 8 + length + 1 <= component.getSize() ? 8 + length + 1 : 0;
}

// hostXml keeps the parsed host XML so withPluginXml can write a new component back into it; the
// block comes back empty when the XML or its "IComponent" element is missing.
juce::MemoryBlock vst3Component (const juce::MemoryBlock& hostState, std::unique_ptr<juce::XmlElement>& hostXml)
{
    juce::MemoryBlock component;
    hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (hostXml != nullptr)
        if (auto* element = hostXml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

/** Where "<size>.<base64>" lies in an LV2 host state's text; empty when it holds none. */
juce::Range<int> lv2StateStringRange (const juce::String& text)
{
    const auto start = text.indexOf (stateStringOpening);
    if (start < 0)
        return {};

    const auto begin = start + stateStringOpening.length();
    // The value ends at the next quote; an empty value gives an empty range, which both callers
    // treat as no plug-in data.
    const auto end = text.indexOfChar (begin, '"');
    return end > begin ? juce::Range<int> (begin, end) : juce::Range<int>();
}
} // namespace

std::unique_ptr<juce::XmlElement> readPluginXml (HostedFormat format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock pluginData;

    if (format == HostedFormat::vst3)
    {
        std::unique_ptr<juce::XmlElement> hostXml;
        pluginData = vst3Component (hostState, hostXml);
    }
    else
    {
        const auto text = hostState.toString();
        const auto range = lv2StateStringRange (text);
        // JUCE's MemoryBlock base64 form carries the "<size>." prefix itself, so the whole range
        // is decoded at once.
        if (! range.isEmpty())
            pluginData.fromBase64Encoding (text.substring (range.getStart(), range.getEnd()));
    }

    // An empty or unreadable block yields null here, which is how callers learn the state holds no
    // plug-in element.
    return juce::AudioProcessor::getXmlFromBinary (pluginData.getData(), (int) pluginData.getSize());
}

juce::MemoryBlock withPluginXml (HostedFormat format, const juce::MemoryBlock& hostState, const juce::XmlElement& pluginXml)
{
    juce::MemoryBlock newData;
    juce::AudioProcessor::copyXmlToBinary (pluginXml, newData);

    if (format == HostedFormat::vst3)
    {
        std::unique_ptr<juce::XmlElement> hostXml;
        const auto component = vst3Component (hostState, hostXml);
        const auto oldLength = pluginDataLength (component);
        // A non-zero length means the component decoded, so the "IComponent" element exists and is
        // not null below.
        if (oldLength == 0)
            return {};

        juce::MemoryBlock newComponent (newData);
        // Everything after the old block, the private-data trailer included, follows the new block
        // unchanged.
        newComponent.append (juce::addBytesToPointer (component.getData(), oldLength), component.getSize() - oldLength);

        auto* element = hostXml->getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (newComponent.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*hostXml, result);
        return result;
    }

    const auto text = hostState.toString();
    const auto range = lv2StateStringRange (text);
    if (range.isEmpty())
        return {};

    // Only the quoted value is replaced; the new base64 carries its own size prefix, so the stored
    // size matches the new data.
    const auto replaced = text.replaceSection (range.getStart(), range.getLength(), newData.toBase64Encoding());
    return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
}

std::map<juce::String, double> readParameterValues (const juce::XmlElement& pluginXml)
{
    std::map<juce::String, double> values;

    if (auto* params = pluginXml.getChildByName ("PARAMS"))
        for (auto* param : params->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

    return values;
}
juce::XmlElement makePluginXml (const std::map<juce::String, double>& values)
{
    juce::XmlElement xml ("Nure");
    xml.setAttribute ("version", "1.1.0");
    auto* params = xml.createNewChildElement ("PARAMS");

    for (const auto& [id, value] : values)
    {
        auto* param = params->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    return xml;
}

const std::map<juce::String, double>& nonDefaultValues()
{
    // Built once on first use and shared by every caller.
    static const std::map<juce::String, double> values {
        { "mode", 0.0 },
        { "fftSize", 4.0 },
        { "hiDPI", 1.0 },
        { "freeze", 0.0 },
        { "drawMode", 1.0 },
        { "floor", -60.5 },
        { "ceiling", -12.25 },
        { "minFreq", 2.5 },
        { "maxFreq", 87.5 },
        { "speed", 33.75 },
        { "ruler", 1.0 },
        { "freqScale", 0.0 },
        { "colourMap", 19.0 },
    };
    return values;
}

std::string describeDifferences (const std::map<juce::String, double>& expected, const std::map<juce::String, double>& actual)
{
    std::string differences;

    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find (id);
        if (found == actual.end())
            differences += id.toStdString() + ": missing\n";
        else if (std::abs (found->second - value) > 1.0e-6 * std::max (1.0, std::abs (value)))
            differences += id.toStdString() + ": " + juce::String (found->second, 8).toStdString() + " instead of "
                           + juce::String (value, 8).toStdString() + "\n";
    }

    return differences;
}
} // namespace vk::test::HostedState
