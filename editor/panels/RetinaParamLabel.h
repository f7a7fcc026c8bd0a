#pragma once

#include "processor/AudioPluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vk::nure
{
/** The label "2x" that switches the "hiDPI" parameter ("Normal" / "2x") with a click of any
    mouse button, as one complete gesture. It is white while "2x" is on, grey otherwise.

    Message thread only.
*/
struct RetinaParamLabel : public juce::Label
{
    explicit RetinaParamLabel (AudioPluginAudioProcessor& processor);
    ~RetinaParamLabel() override;

    /** White when the parameter's choice is not the first, else grey. */
    void updateTextColour();

    void mouseDown (const juce::MouseEvent&) override;

    juce::AudioParameterChoice* hiDPIParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> hiDPIAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetinaParamLabel)
};
} // namespace vk::nure
