#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vk::pluginCore
{
/** Binds a two-value slider to two parameters: the minimum thumb to the first ID
    of the list, the maximum thumb to the second. The slider takes the range and
    the text format of the minimum parameter.

    A drag is one gesture on the parameter of the dragged thumb (a thumb pushed
    along by it is written without one); any other change made on the slider
    (a typed value, say) is written as one complete gesture per parameter. While
    the right mouse button is held the slider writes nothing. A parameter that clamps or
    snaps a value written to it (a maximum parameter with a narrower range or coarser steps
    than the minimum one) has the thumb follow: the slider shows what the parameter took.

    Construction, use and destruction on the message thread; parameter changes may
    come from any thread and reach the slider on the message thread. The slider
    must outlive the attachment.
*/
class TwoValueSliderAttachment
{
public:
    /** Both IDs should name parameters of the tree; one it lacks is skipped (and the
        slider keeps a 0..1 range and its own text format without the minimum one). */
    TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& parameterIDs,
                              juce::Slider& slider);
    ~TwoValueSliderAttachment();

    class Pimpl;

private:
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoValueSliderAttachment)
};
} // namespace vk::pluginCore
