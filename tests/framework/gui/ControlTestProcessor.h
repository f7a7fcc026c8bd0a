#pragma once

#include "tests/framework/StateTestProcessor.h"

namespace vk::pluginCore::test
{
/** A processor base with the parameters the control tests bind to:
    "gain" (-60..0 dB), "lo" and "hi" (0..100, a two-value pair), "switch" (bool),
    "choice" (choices with blanks among them), "mode" (four choices), "tab" (three). */
class ControlTestProcessor : public PluginProcessor
{
public:
    ControlTestProcessor()
        : PluginProcessor (createLayout(), makeTestPresetsFolders ("controls"), {}, {})
    {
        initialise();
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> (-60.0f, 0.0f, 0.1f), -20.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("dB")));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "lo", 1 }, "Low",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f), 20.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "hi", 1 }, "High",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f), 80.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "switch", 1 }, "Switch", false));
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

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *apvts.getParameter (id); }

    /** Any thread: sets a parameter (own range) as host automation would. */
    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float get (const juce::String& id) { return apvts.getRawParameterValue (id)->load(); }
};

/** What the host hears from a processor: gesture starts and ends and value changes,
    each as "begin <id>", "set <id>" or "end <id>", in order. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (ControlTestProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { record ("set", index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { record ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { record ("end", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The events for one parameter, with each run of "set" folded into one. */
    juce::StringArray foldedEventsFor (const juce::String& id) const
    {
        juce::StringArray folded;
        for (auto& e : events)
        {
            if (! e.endsWith (" " + id))
                continue;
            if (e.startsWith ("set") && folded.size() > 0 && folded[folded.size() - 1].startsWith ("set"))
                continue;
            folded.add (e);
        }
        return folded;
    }

    /** True when the parameter saw exactly one gesture with changes inside it and none outside. */
    bool sawOneCompleteGesture (const juce::String& id) const
    {
        return foldedEventsFor (id) == juce::StringArray { "begin " + id, "set " + id, "end " + id };
    }

    bool sawNothingFor (const juce::String& id) const { return foldedEventsFor (id).isEmpty(); }

    juce::StringArray events;

private:
    void record (const char* what, int index)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        events.add (juce::String (what) + " " + (p != nullptr ? p->paramID : juce::String (index)));
    }

    ControlTestProcessor& processor;
};
} // namespace vk::pluginCore::test
