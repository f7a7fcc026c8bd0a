#include "editor/panels/RetinaParamLabel.h"

#include "processor/Params.h"

namespace vk::nure
{
RetinaParamLabel::RetinaParamLabel (AudioPluginAudioProcessor& processor)
    : juce::Label (juce::String(), "2x")
{
    setJustificationType (juce::Justification::centred);

    hiDPIParam = &processor.parameterSet.hiDPI;

    // The parameter itself is read, not the callback's value; the first call sets the colour.
    hiDPIAttachment = processor.createParameterAttachment (ParameterIDs::hiDPI.getParamID(), [this] (float) { updateTextColour(); });
}

RetinaParamLabel::~RetinaParamLabel()
{
    hiDPIAttachment.reset();
}

void RetinaParamLabel::updateTextColour()
{
    const auto index = hiDPIParam != nullptr ? juce::roundToInt (hiDPIParam->getIndex()) : 0;
    setColour (juce::Label::textColourId, juce::Colour (index != 0 ? 0xffffffffu : 0xff808080u));
}

void RetinaParamLabel::mouseDown (const juce::MouseEvent&)
{
    // Any button and any modifier: the label is a plain switch. The label's own mouse
    // handling (editing) is not wanted.
    if (hiDPIParam == nullptr || hiDPIAttachment == nullptr)
        return;

    hiDPIAttachment->setValueAsCompleteGesture (hiDPIParam->getIndex() <= 0 ? 1.0f : 0.0f);
}
} // namespace vk::nure
