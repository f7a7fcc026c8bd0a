#pragma once

#include "framework/PluginProcessor.h"
#include "framework/gui/controls/ParameterSlider.h"
#include "framework/gui/controls/TwoValueSliderAttachment.h"

#include <array>
#include <atomic>
#include <memory>

namespace vk::pluginCore
{
/** A titled slider bound to one parameter, or, with two IDs, a two-value slider
    bound to a minimum and a maximum parameter.

    The control lays out its title and slider (see resized). With a two-value style
    it also shows two editable value labels under the thumbs; they follow the
    parameters and typing into them moves the thumbs.

    Every ID must name a parameter of the processor's tree. A control given an ID
    the tree lacks is a programming error: it asserts, and in a release build stays
    inert (shown, but bound to nothing).

    Threads: parameterChanged may be called on any thread (the tree reports there);
    it only marks a value label for refresh, and the labels are formatted and set
    by a message-thread timer. Everything else runs on the message thread.
*/
class PluginSliderControl : public juce::Component,
                            public juce::ChangeBroadcaster,
                            public juce::AudioProcessorValueTreeState::Listener,
                            public juce::Label::Listener,
                            private juce::Timer
{
public:
    PluginSliderControl (PluginProcessor& processor, const juce::StringArray& parameterIDs, const juce::String& title);
    PluginSliderControl (PluginProcessor& processor, const juce::String& parameterID, const juce::String& title);
    ~PluginSliderControl() override;

    /** The bound IDs in the order given; element 0 names the control's parameter. */
    const juce::StringArray& getParameterIDs() const noexcept { return parameterIDs; }

    /** The slider; owners may restyle it and replace its text functions. */
    ParameterSlider& getSlider() noexcept { return *slider; }

    juce::Label& getTitleLabel() noexcept { return titleLabel; }

    /** The value labels of a two-value style (0 minimum, 1 maximum); null otherwise. */
    juce::Label* getValueLabel (int index) const noexcept { return valueLabels[index]; }

    /** False when an ID was not in the tree and the control was left unbound. */
    bool isBound() const noexcept { return bound; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;
    void colourChanged() override;

    /** Any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Message thread. */
    void labelTextChanged (juce::Label*) override;

    /** How often the message thread refreshes value labels after a change. */
    static constexpr int labelRefreshIntervalMs = 20;

private:
    static constexpr int numValueLabels = 2;

    bool hasTwoValueStyle() const noexcept;
    void timerCallback() override;
    void refreshValueLabel (int index);

    PluginProcessor& processor;
    const juce::StringArray parameterIDs;
    std::unique_ptr<ParameterSlider> slider;
    std::unique_ptr<juce::SliderParameterAttachment> sliderAttachment;
    std::unique_ptr<TwoValueSliderAttachment> twoValueAttachment;
    juce::Label titleLabel;
    juce::OwnedArray<juce::Label> valueLabels;

    bool bound = false;
    std::array<std::atomic<float>*, numValueLabels> rawValues {};
    std::array<std::atomic<bool>, numValueLabels> valueLabelDirty {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSliderControl)
};
} // namespace vk::pluginCore
