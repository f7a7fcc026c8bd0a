#pragma once

#include "engine/EngineSettings.h"
#include "engine/analysis/FFTProcessor.h"
#include "engine/image/SpectrogramImageBuilder.h"
#include "framework/PluginProcessor.h"
#include "processor/LocalisedStringsManager.h"
#include "processor/ParameterSet.h"
#include "processor/Params.h"
#include "processor/UIView.h"

#include <atomic>
#include <memory>

namespace vk::nure
{
/** The plug-in's processor: passes the audio through unchanged, averages it
    to one channel for the analysis thread "ana", and pushes parameter values
    into the analysis and image engine.

    It is allocated with 128-byte alignment (the alignment is part of the type,
    so the wrapper's plain delete releases what the factory allocated).

    Threads: construction, initialise and state calls on whichever thread the host
    uses for them (see PluginProcessor); the parameter callbacks on the message
    thread; processAudioBlock on the host's audio thread; prepareProcessing
    while no audio callback runs.
*/
class alignas (128) AudioPluginAudioProcessor : public pluginCore::PluginProcessor
{
public:
    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    void reset() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void initialise() override;

    /** Makes the plug-in's window for a processor. The processor knows no window: the
        plug-in's entry point installs the factory that does (links run processor <- editor
        <- plug-in, never back). */
    using EditorFactory = pluginCore::PluginEditor* (*) (AudioPluginAudioProcessor&);

    /** Any thread, before the first editor of any processor is asked for: the plug-in's
        entry point installs it before it makes a processor. One for the loaded binary. */
    static void setEditorFactory (EditorFactory) noexcept;

    /** Message thread: the plug-in's window, made by the installed factory; none while no
        factory is installed (a program without the window). */
    pluginCore::PluginEditor* createPluginEditor() override;

    juce::String getReleaseNotesURL() override;
    juce::String getProductPageURL() override;
    void prepareProcessing (double sampleRate, int maximumBlockSize) override;
    int getMaximumLatencySamples (const juce::dsp::ProcessSpec&) override { return 0; }

    /** Audio thread. */
    void processAudioBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    int getReleaseYear() override { return 2025; }
    juce::String getAboutText() override;

    pluginCore::PluginGlobalSettings globalSettings;
    FFTProcessor fftProcessor;
    SpectrogramImageBuilder imageBuilder { fftProcessor };

    /** Written on the message thread (spectrogram view, editor), read on the audio
        thread: while set, nothing is queued for analysis. */
    std::atomic<bool> analysisSuspended { true };

    /** Message thread. The current values of the thirteen parameters, for EngineSettings. */
    EngineSettings::Parameters getParameterValues() const;

private:
    /** Message thread: pushes the message-thread parameters into the engine. */
    void updateEngineSettings();

    juce::AudioParameterChoice* fftSizeParam = nullptr;
    juce::AudioParameterBool* freezeParam = nullptr;
    juce::AudioParameterFloat* floorParam = nullptr;
    juce::AudioParameterFloat* ceilingParam = nullptr;
    // The parameters the message thread pushes into the engine. Not juce::ParameterAttachment:
    // a host may delete the processor on its own thread while one of them runs on the message
    // thread (see ParameterCallback).
    std::unique_ptr<pluginCore::ParameterCallback> drawModeAttachment, freqScaleAttachment, floorAttachment,
        ceilingAttachment, minFreqAttachment, maxFreqAttachment;
    juce::AudioParameterChoice* colourMapParam = nullptr;
    juce::AudioParameterChoice* modeParam = nullptr;

public:
    /** The thirteen parameters, typed, made right after the tree: the way the processor and
        its window reach a parameter. Declared after the parameter pointers, so that those
        keep their places beside the suspended flag (a block reads all four). */
    const ParameterSet parameterSet { apvts };

    /** The editor's view state, on the "UIVIEW" child of the "Settings" tree (added by the
        base's initSettings). Message thread, once the processor is made. */
    data::UIView uiView { settingsTree.getOrCreateChildWithName (data::UIViewIDs::uiView, nullptr), &undoManager };

    /** During a state restore (on the host's thread for it): a loaded "Settings" tree without
        a view state keeps one, so the merge never detaches uiView from the tree the host saves. */
    void settingsTreeLoaded (juce::ValueTree loadedSettings) override
    {
        loadedSettings.getOrCreateChildWithName (data::UIViewIDs::uiView, nullptr);
    }

private:
    /** Adds the plug-in's own texts to the framework's translations. */
    LocalisedStringsManager pluginLocalisedStrings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
} // namespace vk::nure
