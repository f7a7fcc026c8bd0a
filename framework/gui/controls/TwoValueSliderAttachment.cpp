#include "framework/gui/controls/TwoValueSliderAttachment.h"

#include "framework/JuceCompat.h"
#include "framework/ThreadRules.h"
#include "framework/gui/controls/AttachedParamsControlBase.h"

namespace vk::pluginCore
{
class TwoValueSliderAttachment::Pimpl final : public AttachedParamsControlBase,
                                              private juce::Slider::Listener
{
public:
    Pimpl (juce::AudioProcessorValueTreeState& t, const juce::StringArray& ids, juce::Slider& s)
        : AttachedParamsControlBase (t, ids),
          slider (s),
          minParameterID (ids[0]),
          maxParameterID (ids[1])
    {
        auto* minParameter = tree.getParameter (minParameterID);
        jassert (minParameter != nullptr && tree.getParameter (maxParameterID) != nullptr);

        const auto range = minParameter != nullptr ? minParameter->getNormalisableRange() : juce::NormalisableRange<float>();
        slider.setRange (range.start, range.end, range.interval);
        slider.setSkewFactor (range.skew, range.symmetricSkew);

        if (minParameter != nullptr)
        {
            slider.valueFromTextFunction = [minParameter] (const juce::String& text) {
                return (double) minParameter->convertFrom0to1 (minParameter->getValueForText (text));
            };
            slider.textFromValueFunction = [minParameter] (double value) {
                return minParameter->getText (minParameter->convertTo0to1 ((float) value), 0);
            };
        }

        for (auto& id : parameterIDs)
            if (auto* raw = tree.getRawParameterValue (id))
                parameterChanged (id, raw->load());

        slider.addListener (this);
        attachedToSlider = true;
    }

    ~Pimpl() override
    {
        slider.removeListener (this);
    }

private:
    void applyParameterValue (const juce::String& parameterID, float newValue) override
    {
        const auto isMin = parameterID == minParameterID;
        if ((! isMin && parameterID != maxParameterID) || writingParameters)
            return; // our own write coming back: the slider shows it already

        // The other thumb goes to its parameter's current value too: the slider may
        // still show an older one (a change from another thread not applied yet), and
        // pushing against that would write a stale value over the newer one. Only when
        // the parameters themselves cross does the new value push the other thumb
        // along, and then the pushed parameter follows (without a gesture: the user
        // made none).
        const auto& otherID = isMin ? maxParameterID : minParameterID;
        const auto value = (double) newValue;
        auto other = isMin ? slider.getMaxValue() : slider.getMinValue();
        if (auto* raw = tree.getRawParameterValue (otherID))
            other = (double) raw->load();

        const auto crossing = isMin ? other < value : other > value;
        if (crossing)
            other = value;

        {
            const juce::ScopedValueSetter<bool> svs (applyingParameterValue, true);
            slider.setMinAndMaxValues (isMin ? value : other, isMin ? other : value, juce::sendNotificationSync);
        }

        if (crossing && attachedToSlider && ! juce::ModifierKeys::getCurrentModifiers().isRightButtonDown())
            setParameterValue (otherID, (float) (isMin ? slider.getMaxValue() : slider.getMinValue()));
    }

    void sliderValueChanged (juce::Slider*) override
    {
        writeParameters();
    }

    void sliderDragStarted (juce::Slider*) override
    {
        if (tree.undoManager != nullptr)
            tree.undoManager->beginNewTransaction();

        draggedThumb = slider.getThumbBeingDragged();
        dragInProgress = true;

        if (auto* parameter = tree.getParameter (getDraggedParameterID()))
            parameter->beginChangeGesture();
    }

    void sliderDragEnded (juce::Slider*) override
    {
        // A thumb drag reports its values asynchronously: write the last ones while
        // the gesture is still open, so none arrives after the host saw it end.
        writeParameters();

        if (auto* parameter = tree.getParameter (getDraggedParameterID()))
            parameter->endChangeGesture();

        dragInProgress = false;
    }

    void writeParameters()
    {
        if (applyingParameterValue || juce::ModifierKeys::getCurrentModifiers().isRightButtonDown())
            return;

        // Inside a drag the dragged thumb's gesture is open (a pushed thumb gets none);
        // any other change on the slider is a complete gesture of its own.
        const auto asCompleteGesture = ! dragInProgress;

        {
            const juce::ScopedValueSetter<bool> svs (writingParameters, true);
            setParameterValue (minParameterID, (float) slider.getMinValue(), asCompleteGesture);
            setParameterValue (maxParameterID, (float) slider.getMaxValue(), asCompleteGesture);
        }

        showValuesTaken();
    }

    /** A parameter may clamp or snap what was written (the maximum parameter's range is not
        the slider's): the thumbs then move to what the parameters hold. Parameters left
        crossed that way keep the minimum thumb on its parameter and the maximum beside it. */
    void showValuesTaken()
    {
        auto* minValue = tree.getRawParameterValue (minParameterID);
        auto* maxValue = tree.getRawParameterValue (maxParameterID);

        const auto lo = minValue != nullptr ? (double) minValue->load() : slider.getMinValue();
        const auto hi = juce::jmax (lo, maxValue != nullptr ? (double) maxValue->load() : slider.getMaxValue());

        // Parameters hold floats: a slider value they store as it is differs only in float rounding.
        if (approximatelyEqual ((float) lo, (float) slider.getMinValue())
            && approximatelyEqual ((float) hi, (float) slider.getMaxValue()))
            return;

        const juce::ScopedValueSetter<bool> svs (applyingParameterValue, true);
        slider.setMinAndMaxValues (lo, hi, juce::sendNotificationSync);
    }

    const juce::String& getDraggedParameterID() const noexcept
    {
        return draggedThumb == 1 ? minParameterID : maxParameterID;
    }

    juce::Slider& slider;
    int draggedThumb = 0;
    const juce::String minParameterID, maxParameterID;
    bool dragInProgress = false;
    bool applyingParameterValue = false;
    bool writingParameters = false;
    bool attachedToSlider = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pimpl)
};

TwoValueSliderAttachment::TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& tree,
                                                    const juce::StringArray& parameterIDs, juce::Slider& slider)
    : pimpl (std::make_unique<Pimpl> (tree, parameterIDs, slider))
{
    NURE_ASSERT_MESSAGE_THREAD();
}

TwoValueSliderAttachment::~TwoValueSliderAttachment() = default;
} // namespace vk::pluginCore
