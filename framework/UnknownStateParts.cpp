/*
 * Keeps the attributes and child elements of an applied state or preset that the caller's
 * known-name lists leave out, in two sets: one from the last host state and one from presets
 * applied since. take sorts them in under the lock, writeTo adds them to an element being written,
 * and describe renders both as one line.
 */
#include "framework/UnknownStateParts.h"

namespace vk::pluginCore
{
namespace
{
// An attribute the target already holds is left alone, but child elements are always appended as
// copies.
void copyParts (const juce::XmlElement& from, juce::XmlElement& to)
{
    for (int i = 0; i < from.getNumAttributes(); ++i)
        if (! to.hasAttribute (from.getAttributeName (i)))
            to.setAttribute (from.getAttributeName (i), from.getAttributeValue (i));

    for (const auto* child : from.getChildIterator())
        to.addChildElement (new juce::XmlElement (*child));
}
} // namespace

void UnknownStateParts::take (const juce::XmlElement& element, bool hostState, const juce::StringArray& knownAttributes,
                              const juce::StringArray& knownChildTags)
{
    juce::XmlElement unknown ("parts");

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! knownAttributes.contains (element.getAttributeName (i)))
            unknown.setAttribute (element.getAttributeName (i), element.getAttributeValue (i));

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement() && ! knownChildTags.contains (child->getTagName()))
            unknown.addChildElement (new juce::XmlElement (*child));

    const std::lock_guard<std::mutex> hold (lock);

    if (hostState)
    {
        // A host state holds the whole state, so it replaces the host set and empties the preset
        // set.
        fromHostState = unknown;
        fromPresets = juce::XmlElement ("parts");
        return;
    }

    // Moving a preset's attribute out of the host set keeps each name in one set only, so writeTo
    // never adds it twice.
    for (int i = 0; i < unknown.getNumAttributes(); ++i)
    {
        const auto name = unknown.getAttributeName (i);
        fromHostState.removeAttribute (name);
        fromPresets.setAttribute (name, unknown.getAttributeValue (i));
    }

    juce::StringArray tags;
    for (const auto* child : unknown.getChildIterator())
        tags.addIfNotAlreadyThere (child->getTagName());

    // Every element of a tag the preset carries is dropped from both sets first: two kept "X"
    // elements and a preset with one "X" leave just that one.
    for (const auto& tag : tags)
    {
        fromHostState.deleteAllChildElementsWithTagName (tag);
        fromPresets.deleteAllChildElementsWithTagName (tag);
    }

    for (const auto* child : unknown.getChildIterator())
        fromPresets.addChildElement (new juce::XmlElement (*child));
}

void UnknownStateParts::writeTo (juce::XmlElement& element, bool hostState) const
{
    const std::lock_guard<std::mutex> hold (lock);

    if (hostState)
        copyParts (fromHostState, element);

    // Preset parts go into both kinds of element; host parts go only into a host state.
    copyParts (fromPresets, element);
}

juce::String UnknownStateParts::describe() const
{
    const std::lock_guard<std::mutex> hold (lock);
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    return fromHostState.toString (format) + fromPresets.toString (format);
}
} // namespace vk::pluginCore
