#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace vk::pluginCore
{
/** The parts of a state or preset element that this version does not know, kept so that the next
    state or preset written carries them on: a newer version's attributes of the element and its
    child elements of tags this version does not write (text between elements is not kept).

    A host state holds an instance's whole state, so its unknown parts replace all those kept. A
    preset holds a part of it only (this version's presets hold no "Settings" and no window size),
    so its unknown parts replace those kept of the same name (an attribute, or every element of a
    tag) and leave the others as they are, as a preset leaves what it lacks. A host state is
    written with every part kept; a preset only with those that came in a preset, because what
    came in a host state may be something a newer version keeps with the instance alone, which
    this version cannot tell from the rest.

    Threads: any but the audio thread (the host's state calls, presets on the message thread);
    it holds a lock of its own while it takes, writes or describes the parts.
*/
class UnknownStateParts
{
public:
    /** Takes the unknown parts of an element that was applied: a host state (hostState true) or
        a preset. The known names are those this version reads or writes there itself. */
    void take (const juce::XmlElement& element, bool hostState, const juce::StringArray& knownAttributes,
               const juce::StringArray& knownChildTags);

    /** Adds the parts kept for a host state (hostState true) or a preset to an element being
        written, after what it holds; an attribute it holds already is left as it is. */
    void writeTo (juce::XmlElement& element, bool hostState) const;

    /** Every part kept, as text: equal for equal parts. */
    juce::String describe() const;

private:
    mutable std::mutex lock;
    juce::XmlElement fromHostState { "parts" }, fromPresets { "parts" };
};
} // namespace vk::pluginCore
