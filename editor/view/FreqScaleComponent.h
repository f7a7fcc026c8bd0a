#pragma once

#include "editor/look/PluginColourIds.h"
#include "engine/image/FrequencyScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace vk::nure
{
/** The frequency ruler at the right of the spectrogram: round values (1, 2 and 5 times a power
    of ten, plus both ends of the visible range) at the heights the image builder's frequency
    scale gives them, so the labels follow the linear or logarithmic axis and the range.

    The scale reports range changes on the image thread "ima" and type changes on the message
    thread. Either report only schedules a rebuild: the ticks are rebuilt and repainted on the
    message thread, so painting never reads a list being rebuilt. The ruler is opaque and
    buffered to an image, so the spectrogram's frequent repaints do not redraw it.

    Message thread, except frequencyScaleChanged (any thread).
*/
class FreqScaleComponent : public juce::Component,
                           private FrequencyScale::Listener,
                           private juce::AsyncUpdater
{
public:
    enum ColourIds
    {
        backgroundColourId = PluginColourIds::frequencyRulerBackground
    };

    explicit FreqScaleComponent (FrequencyScale& scale);
    ~FreqScaleComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Rebuilds the tick list from the scale's current range. */
    void updateTicks();

    const std::vector<float>& getTicks() const noexcept { return ticks; }
    const juce::Font& getFont() const noexcept { return font; }

    /** The label colour. */
    static constexpr juce::uint32 labelColour = 0xffd3d3d3;

private:
    void frequencyScaleChanged() override;
    void handleAsyncUpdate() override;

    FrequencyScale& frequencyScale;
    std::vector<float> ticks;
    juce::Font font { 14.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreqScaleComponent)
};
} // namespace vk::nure
