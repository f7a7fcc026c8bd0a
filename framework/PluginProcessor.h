#pragma once

#include "framework/LocalisedStringsManager.h"
#include "framework/MessageThreadHold.h"
#include "framework/ParameterCallback.h"
#include "framework/PluginGlobalSettings.h"
#include "framework/PresetsFolders.h"
#include "framework/PresetsManager.h"
#include "framework/StateChangeNotifier.h"
#include "framework/UnknownStateParts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vk::pluginCore
{
class PluginEditor;

/** The framework's base for a plug-in's audio processor.

    It owns the parameter state ("PARAMS"), the "Data" and "Settings" trees that
    travel with the host state, the undo manager, the editor size, the locked
    parameters, the latency-compensating bypass delay line and the bookkeeping
    that turns any parameter change into the current preset's dirty mark. The
    plug-in implements the pure hooks (prepareProcessing, processAudioBlock, ...).

    Threads: hosts construct the processor, call initialise, save and restore its
    state and destroy it on a thread of their own, which need not be the message
    thread: on Linux, JUCE's VST3 and LV2 wrappers run the plug-in's message thread on
    a thread of JUCE's until a window opens, and LV2 hosts may call the state from any
    thread but the audio thread (see setStateInformation). createEditor runs on the
    message thread (or a thread that holds it still, see ThreadRules.h);
    processBlock and processBlockBypassed on the host's audio thread; prepareToPlay
    while no audio callback runs.
*/
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener
{
public:
    PluginProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                     PresetsFolders folders,
                     std::function<void (juce::ValueTree&)> initData,
                     std::function<void (juce::ValueTree&)> initSettings);
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    /** Audio thread: called once before the first block after each state restore. */
    void reset() override = 0;

    /** Message thread: the plug-in's window (createPluginEditor), set up by the editor
        base's initialiseEditor before the host sees it. What building it changes in the state
        is not reported to the host as the user's change. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Once, right after construction, on the thread that constructed the processor: listens
        to every parameter (for the preset's dirty mark) and starts telling the host about the
        user's changes (stateChangeNotifier). An override calls the base first. */
    virtual void initialise();

    /** Message thread: the plug-in creates its window; ownership passes to the caller. */
    virtual PluginEditor* createPluginEditor() = 0;

    virtual juce::String getReleaseNotesURL() = 0;
    virtual juce::String getProductPageURL() = 0;

    /** The plug-in's part of prepareToPlay. */
    virtual void prepareProcessing (double sampleRate, int maximumBlockSize) = 0;

    /** The largest latency, in samples, the plug-in may report for this configuration. */
    virtual int getMaximumLatencySamples (const juce::dsp::ProcessSpec&) = 0;

    /** Audio thread: the plug-in's signal processing. */
    virtual void processAudioBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) = 0;

    virtual int getReleaseYear() = 0;
    virtual juce::String getAboutText();
    virtual juce::String getAdditionalInfoText() { return {}; }
    virtual juce::String getVersionString (bool removeWhitespace);
    virtual bool isBeta() { return false; }
    virtual int getBetaNumber() { return 0; }

    /** Any thread but the audio thread (the host's state calls, presets on the message
        thread): the state element (tag getXmlTagName, "version", "PARAMS", "Data"
        when not empty; with includeEditorSizeAndSettings also the editor size and "Settings").
        Presets pass false. What a newer version added to the states and presets applied
        follows this version's own parts (see UnknownStateParts). */
    virtual std::unique_ptr<juce::XmlElement> createStateXml (bool includeEditorSizeAndSettings);

    /** Any thread but the audio thread, as createStateXml: applies such an element; locked
        parameters keep their values. An element that canApplyStateXml refuses changes
        nothing. With false (presets) the editor size and "Settings" are ignored. What this
        version does not know in it is kept to be written again. */
    virtual void setStateFromXml (const juce::XmlElement& xml, bool includeEditorSizeAndSettings);

    /** Hooks run by setStateFromXml with the loaded tree before it is merged (on its thread). */
    virtual void dataTreeLoaded (juce::ValueTree) {}
    virtual void settingsTreeLoaded (juce::ValueTree) {}

    /** Message thread: a new element tagged like the state, with "company" and "version".
        The caller owns it. */
    virtual juce::XmlElement* createInfoXml();

    /** Any thread: whether setStateFromXml would apply the element: it carries this plug-in's
        tag and a "PARAMS" child, and every parameter value in it that names a parameter of
        this processor is a finite number. A damaged state is refused as a whole rather than
        applied in part; what an element lacks (a parameter, "Data", "Settings") is left as it
        is. */
    bool canApplyStateXml (const juce::XmlElement& xml) const;

    //==============================================================================
    /** The processor's name without blanks, "_", "-" and ":": the state element's tag. */
    juce::String getXmlTagName() const;

    juce::String getCompanyName() const { return "Vaskor"; }

    /** Message thread: the size a newly opened editor takes. */
    int getEditorWidth() const;
    int getEditorHeight() const;

    /** Message thread, or the thread that constructs the processor: binds a callback to
        one parameter. The callback runs on the message thread with the value in the
        parameter's own range, once at once (soon, when made on another thread), then
        after each change (changes from other threads are delivered asynchronously,
        latest value only). Null when no parameter has the ID. */
    std::unique_ptr<juce::ParameterAttachment> createParameterAttachment (const juce::String& parameterID,
                                                                          std::function<void (float)> onChange);

    /** Any thread but the audio thread: as createParameterAttachment, for the processor's own
        bindings, which a host destroys with it on a thread of its own: the callback never runs
        into that destruction (see ParameterCallback). Null when no parameter has the ID. */
    std::unique_ptr<ParameterCallback> createParameterCallback (const juce::String& parameterID,
                                                                std::function<void (float)> onChange);

    /** Any thread (the audio thread for automation): marks the current preset as changed. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
private:
    /** Taken when a host deletes the processor on a thread of its own, and let go only once
        every member below is gone (declared first, it goes last): see ~PluginProcessor. */
    std::optional<MessageThreadHold> destructionHold;

public:
    juce::AudioProcessorValueTreeState apvts;
    juce::ValueTree dataTree { "Data" };
    juce::ValueTree settingsTree { "Settings" };
    LocalisedStringsManager localisedStrings;
    std::atomic<double> sampleRate { 0.0 };
    PluginGlobalSettings globalSettings;
    juce::UndoManager undoManager;
    PresetsManager presetsManager;
    int editorWidth = -1, editorHeight = -1;
    juce::StringArray lockedParams;
    std::atomic<bool> resetPending { false };

private:
    /** What states and presets applied here held that this version does not know (declared
        before the notifier, which describes the saved state with it). */
    UnknownStateParts unknownStateParts;

public:
    /** Tells the host when the user changes the state it saves (declared after everything it
        listens to, so it goes first). */
    StateChangeNotifier stateChangeNotifier { *this };

protected:
    /** Audio thread: passes the buffer through the bypass delay line (the reported latency). */
    void runBypassDelay (juce::AudioBuffer<float>&) noexcept;

private:
    /** Any thread the state calls run on: the saved state apart from the parameters, as text
        (what the host hears of changes is compared on it). */
    juce::String describeStateBesidesParameters() const;

    int bypassDelayCapacity = 0;
    int bypassDelayChannels = 0;
    std::unique_ptr<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>> bypassDelayLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
} // namespace vk::pluginCore
