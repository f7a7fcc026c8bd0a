#include "processor/AudioPluginAudioProcessor.h"

#include "framework/GlobalSettingsIDs.h"

#include "engine/EngineSettings.h"
#include "framework/ThreadRules.h"
#include "processor/PresetsFolderSetup.h"

namespace vk::nure
{
AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : pluginCore::PluginProcessor (Params::createParameterLayout(), makePresetsFolders(), {},
                                   [this] (juce::ValueTree& settings) { data::addDefaultUIView (settings, &undoManager); })
{
    modeParam = &parameterSet.mode;
    fftSizeParam = &parameterSet.fftSize;
    freezeParam = &parameterSet.freeze;
    colourMapParam = &parameterSet.colourMap;

    // Loading a preset or a saved state leaves the freeze switch as it is.
    lockedParams.addIfNotAlreadyThere (ParameterIDs::freeze.getParamID());

    // Each callback pushes the settings of every message-thread parameter through
    // the engine's one translation (unchanged values change nothing).
    const auto push = [this] (float) { updateEngineSettings(); };
    drawModeAttachment = createParameterCallback (ParameterIDs::drawMode.getParamID(), push);
    freqScaleAttachment = createParameterCallback (ParameterIDs::freqScale.getParamID(), push);

    floorParam = &parameterSet.floor;
    floorAttachment = createParameterCallback (ParameterIDs::floor.getParamID(), push);
    ceilingParam = &parameterSet.ceiling;
    ceilingAttachment = createParameterCallback (ParameterIDs::ceiling.getParamID(), push);

    minFreqAttachment = createParameterCallback (ParameterIDs::minFreq.getParamID(), push);
    maxFreqAttachment = createParameterCallback (ParameterIDs::maxFreq.getParamID(), push);
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    // The attachments go before the engine they feed, each after a push under way on the
    // message thread (a host may delete the processor on a thread of its own).
    maxFreqAttachment.reset();
    minFreqAttachment.reset();
    ceilingAttachment.reset();
    floorAttachment.reset();
    freqScaleAttachment.reset();
    drawModeAttachment.reset();
}

EngineSettings::Parameters AudioPluginAudioProcessor::getParameterValues() const
{
    NURE_ASSERT_MESSAGE_THREAD();
    return parameterSet.getValues();
}

void AudioPluginAudioProcessor::updateEngineSettings()
{
    NURE_ASSERT_MESSAGE_THREAD();
    // The floor gain needs both levels: nothing until both parameters exist.
    if (floorParam == nullptr || ceilingParam == nullptr)
        return;

    EngineSettings::fromParameters (getParameterValues()).applyLevelsAndImage (fftProcessor, imageBuilder);
}

void AudioPluginAudioProcessor::initialise()
{
    pluginCore::PluginProcessor::initialise();

    // The last colour map the user chose (stored as index + 1; absent selects map 0).
    const int stored = globalSettings.getTree().getProperty (pluginCore::GlobalSettingsIDs::preferedMap, 0).toString().getIntValue();
    colourMapParam->setValueNotifyingHost (colourMapParam->convertTo0to1 ((float) (stored - 1)));
}

namespace
{
// Written once at start-up (any thread), read on the message thread when a host asks for a window.
std::atomic<AudioPluginAudioProcessor::EditorFactory> editorFactory { nullptr };
} // namespace

void AudioPluginAudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory.store (factory, std::memory_order_release);
}

pluginCore::PluginEditor* AudioPluginAudioProcessor::createPluginEditor()
{
    NURE_ASSERT_MESSAGE_THREAD();
    const auto factory = editorFactory.load (std::memory_order_acquire);
    return factory != nullptr ? factory (*this) : nullptr;
}

juce::String AudioPluginAudioProcessor::getReleaseNotesURL()
{
    return juce::String (NURE_WEB_BASE_URL) + "releaseNotes/nure";
}

juce::String AudioPluginAudioProcessor::getProductPageURL()
{
    return juce::String (NURE_WEB_BASE_URL) + "product/nure";
}

juce::String AudioPluginAudioProcessor::getAboutText()
{
    return "v" + getVersionString (false) + " - " + juce::AudioProcessor::getWrapperTypeDescription (wrapperType);
}

bool AudioPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

void AudioPluginAudioProcessor::prepareProcessing (double newSampleRate, int maximumBlockSize)
{
    if (! (newSampleRate > 0.0))
        return;

    fftProcessor.prepareToPlay (newSampleRate);
    juce::ignoreUnused (maximumBlockSize);
}

void AudioPluginAudioProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (analysisSuspended.load (std::memory_order_relaxed))
    {
        runBypassDelay (buffer);
        return;
    }

    // Denormals are already flushed: processBlock holds juce::ScopedNoDenormals for the whole call.
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numInputs == 0 || numOutputs == 0 || ! (getSampleRate() > 0.0) || numChannels == 0)
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    if (! buffer.hasBeenCleared())
        for (int ch = numInputs; ch < juce::jmin (numOutputs, numChannels); ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, numSamples);

    // The three are set in the constructor, before a host can have a block run.
    EngineSettings::applyBlockParameters (fftProcessor, (float) fftSizeParam->getIndex(), freezeParam->get() ? 1.0f : 0.0f,
                                          (float) modeParam->getIndex());

    if (numSamples <= 0)
        return;

    // The channels are averaged straight into the analysis queue.
    fftProcessor.pushAveragedSamples (buffer.getArrayOfReadPointers(), numChannels, numSamples);
}
} // namespace vk::nure
