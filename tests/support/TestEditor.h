#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vk::test
{
/** A processor that does nothing, for tests that only need an editor to hang components in. */
class NullProcessor : public juce::AudioProcessor
{
public:
    NullProcessor() = default;
    const juce::String getName() const override { return "Null"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** A bare editor of the given size on its own NullProcessor (message thread). Components
    added to it see an enclosing juce::AudioProcessorEditor, as in the plug-in's window. */
struct NullProcessorHolder
{
    NullProcessor nullProcessor;
};

class BareEditor : private NullProcessorHolder, public juce::AudioProcessorEditor
{
public:
    explicit BareEditor (int width = 1818, int height = 1000)
        : juce::AudioProcessorEditor (nullProcessor)
    {
        setSize (width, height);
    }

    ~BareEditor() override { processor.editorBeingDeleted (this); }
};
} // namespace vk::test
