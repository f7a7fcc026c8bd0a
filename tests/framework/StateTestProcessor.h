/*
 * Supplies a concrete processor for the state tests. Each instance gets preset folders under a
 * fresh unique folder, a six-parameter layout with "freeze" locked, and a settings tree with a
 * UIVIEW child. Its helpers set parameters, save and restore state and run one block, as a host or
 * editor would. A listener records what a presets manager reports and whether every report came on
 * the message thread.
 */
#pragma once

#include "framework/PluginProcessor.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEnvironment.h"

#include <atomic>
#include <memory>

namespace vk::pluginCore::test
{
/** Three preset folders in a fresh folder below the test home. */
inline PresetsFolders makeTestPresetsFolders (const juce::String& label = "presets")
{
    // The random UUID keeps each call's folders apart, so tests never see each other's presets.
    // The folders are only named here, not created.
    auto base = vk::test::getTestHome().getChildFile (label + "-" + juce::Uuid().toString());
    PresetsFolders folders;
    folders.factoryPresetsFolder = base.getChildFile ("factory").getFullPathName();
    folders.userPresetsFolder = base.getChildFile ("user").getFullPathName();
    folders.designerPresetsFolder = base.getChildFile ("designer").getFullPathName();
    folders.initPresetFile = base.getChildFile ("factory").getChildFile ("Init.vkpreset").getFullPathName();
    folders.presetExtension = ".vkpreset";
    return folders;
}

/** A concrete processor base with a few parameters of each kind and "freeze" locked. */
class StateTestProcessor : public PluginProcessor
{
public:
    // The default argument gives every processor its own folders.
    explicit StateTestProcessor (PresetsFolders folders = makeTestPresetsFolders())
        : PluginProcessor (createLayout(), std::move (folders), {}, [] (juce::ValueTree& settings) {
              // Tests find this child with getChildWithName ("UIVIEW") and keep view settings in
              // it.
              settings.appendChild (juce::ValueTree ("UIVIEW"), nullptr);
          })
    {
        // Added before initialise(), so the lock is already in place when that runs.
        lockedParams.add ("freeze");
        initialise();
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "floor", 1 }, "Floor",
                                                                 juce::NormalisableRange<float> (-140.0f, 0.0f, 1.0f), -100.0f));
        // Default 50: a state saved before any change restores speed to 50.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "speed", 1 }, "Speed",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f), 50.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "freeze", 1 }, "Freeze", false));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "ruler", 1 }, "Ruler", true));
        // Default index 3, the entry "2048".
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "fftSize", 1 }, "FFT size",
                                                                  juce::StringArray { "256", "512", "1024", "2048", "4096", "8192" }, 3));
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "colourMap", 1 }, "Colour map", 0, 127, 0));
        return layout;
    }

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    // Counts calls so tests can see how often a reset is asked for.
    void reset() override { ++resetCount; }
    PluginEditor* createPluginEditor() override { return nullptr; }
    juce::String getReleaseNotesURL() override { return "http://127.0.0.1/notes"; }
    juce::String getProductPageURL() override { return "http://127.0.0.1/product"; }
    void prepareProcessing (double, int) override {}
    int getMaximumLatencySamples (const juce::dsp::ProcessSpec&) override { return 0; }
    void processAudioBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    int getReleaseYear() override { return 2025; }

    /** Sets a parameter (own range) as the editor would, on the calling thread. */
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = apvts.getParameter (id);
        // No gesture is begun here, so this is a change made without one. For speed, a value of 20
        // maps to 0.2 of its 0 to 100 range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float getParameter (const juce::String& id) const
    {
        // Reads the raw value in the parameter's own range, so 0.2 reads back as 20.
        return apvts.getRawParameterValue (id)->load();
    }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock block;
        getStateInformation (block);
        return block;
    }

    void restoreState (const juce::MemoryBlock& block)
    {
        setStateInformation (block.getData(), (int) block.getSize());
    }

    void runOneBlock()
    {
        // Two channels of 16 cleared samples, passed as silence through the base's processBlock.
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        juce::MidiBuffer midi;
        processBlock (buffer, midi);
    }

    // Atomic so the count can be read on a thread other than the one that resets.
    std::atomic<int> resetCount { 0 };
};

/** Records what a presets manager reports, and on which thread. */
struct RecordingPresetsListener : public PresetsManager::Listener
{
    void presetLoaded (const juce::File& file) override
    {
        // Stays true only while every report so far came on the message thread; once false it
        // stays false.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        events.add ("loaded " + file.getFileName());
    }

    void presetDirtyChanged (bool isDirty) override
    {
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        events.add (isDirty ? "dirty" : "clean");
    }

    juce::StringArray events;
    bool onMessageThread = true;
};

using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;
} // namespace vk::pluginCore::test
