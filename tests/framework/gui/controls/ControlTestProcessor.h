/*
 * Gives the control tests one processor with a fixed parameter layout and plain-value access to
 * it. The constructor passes createLayout's parameters and test preset folders named "controls" to
 * PluginProcessor, then calls initialise. The audio and product overrides do nothing or return
 * fixed values. set takes a value in the parameter's own range, converts it to 0..1 and notifies
 * the host as automation would; get reads the raw value back in the same range. Tests use set both
 * to arrange a starting value and to play the host, while HostRecorder shows what the controls
 * report.
 */
#pragma once

#include "tests/support/HostRecorder.h"

#include "tests/framework/StateTestProcessor.h"

namespace vk::pluginCore::test
{
/** A processor base with the parameters the control tests bind to:
    "gain" (-60..0 dB), "lo" and "hi" (0..100, a two-value pair), "step" (0..50 in steps of 10,
    a maximum narrower and coarser than "lo"), "switch" (bool),
    "choice" (choices with blanks among them), "mode" (four choices), "tab" (three). */
class ControlTestProcessor : public PluginProcessor
{
public:
    ControlTestProcessor()
        : PluginProcessor (createLayout(), makeTestPresetsFolders ("controls"), {}, {})
    {
        initialise();
    }

    // Static, so it can run in the base-class initialiser before the object itself exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // -60 to 0 dB in 0.1 steps; the default -20 is what alt+click and double click restore in
        // the click tests.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> (-60.0f, 0.0f, 0.1f), -20.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("dB")));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "lo", 1 }, "Low",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f), 20.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "hi", 1 }, "High",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f), 80.0f));
        // An interval of 10 allows only 0, 10, 20, 30, 40 and 50; the default is 40.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "step", 1 }, "Step",
                                                                 juce::NormalisableRange<float> (0.0f, 50.0f, 10.0f), 40.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "switch", 1 }, "Switch", false));
        // Blanks " " at index 1 and "" at index 3 among "A", "B" and "C"; PluginComboBoxControl
        // leaves them out.
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "choice", 1 }, "Choice",
                                                                  juce::StringArray { "A", " ", "B", "", "C" }, 0));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                                  juce::StringArray { "One", "Two", "Three", "Four" }, 0));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "tab", 1 }, "Tab",
                                                                  juce::StringArray { "First", "Second", "Third" }, 0));
        return layout;
    }

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    void reset() override {}
    PluginEditor* createPluginEditor() override { return nullptr; }
    juce::String getReleaseNotesURL() override { return "http://127.0.0.1/notes"; }
    juce::String getProductPageURL() override { return "http://127.0.0.1/product"; }
    void prepareProcessing (double, int) override {}
    int getMaximumLatencySamples (const juce::dsp::ProcessSpec&) override { return 0; }
    void processAudioBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    int getReleaseYear() override { return 2025; }

    // Looks the parameter up by id in the value tree state and dereferences the result.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *apvts.getParameter (id); }

    /** Any thread: sets a parameter (own range) as host automation would. */
    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // Converts to 0..1 before sending: gain -30 in -60..0 becomes 0.5.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // Reads the raw value in the parameter's own range, so a "mode" of choice 3 reads 3.0.
    float get (const juce::String& id) { return apvts.getRawParameterValue (id)->load(); }
};

using vk::test::HostRecorder;
} // namespace vk::pluginCore::test
