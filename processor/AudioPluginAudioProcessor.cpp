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
    modeParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParameterIDs::mode.getParamID()));
    fftSizeParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParameterIDs::fftSize.getParamID()));
    freezeParam = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter (ParameterIDs::freeze.getParamID()));
    colourMapParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParameterIDs::colourMap.getParamID()));

    // Loading a preset or a saved state leaves the freeze switch as it is.
    lockedParams.addIfNotAlreadyThere (ParameterIDs::freeze.getParamID());

    // Each callback pushes the settings of every message-thread parameter through
    // the engine's one translation (unchanged values change nothing).
    const auto push = [this] (float) { updateEngineSettings(); };
    drawModeAttachment = createParameterAttachment (ParameterIDs::drawMode.getParamID(), push);
    freqScaleAttachment = createParameterAttachment (ParameterIDs::freqScale.getParamID(), push);

    floorParam = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (ParameterIDs::floor.getParamID()));
    floorAttachment = createParameterAttachment (ParameterIDs::floor.getParamID(), push);
    ceilingParam = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (ParameterIDs::ceiling.getParamID()));
    ceilingAttachment = createParameterAttachment (ParameterIDs::ceiling.getParamID(), push);

    minFreqAttachment = createParameterAttachment (ParameterIDs::minFreq.getParamID(), push);
    maxFreqAttachment = createParameterAttachment (ParameterIDs::maxFreq.getParamID(), push);
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    // The attachments go before the engine they feed.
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
    EngineSettings::Parameters values;

    // Each parameter's own value (in its units), which is current before any of
    // its listeners hears of a change.
    const auto read = [this] (const juce::ParameterID& id, float& value) {
        if (auto* p = apvts.getParameter (id.getParamID()))
            value = p->convertFrom0to1 (p->getValue());
    };

    read (ParameterIDs::mode, values.mode);
    read (ParameterIDs::fftSize, values.fftSize);
    read (ParameterIDs::hiDPI, values.hiDPI);
    read (ParameterIDs::freeze, values.freeze);
    read (ParameterIDs::drawMode, values.drawMode);
    read (ParameterIDs::floor, values.floor);
    read (ParameterIDs::ceiling, values.ceiling);
    read (ParameterIDs::minFreq, values.minFreq);
    read (ParameterIDs::maxFreq, values.maxFreq);
    read (ParameterIDs::speed, values.speed);
    read (ParameterIDs::ruler, values.ruler);
    read (ParameterIDs::freqScale, values.freqScale);
    read (ParameterIDs::colourMap, values.colourMap);
    return values;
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
    if (auto* colourMap = apvts.getParameter (ParameterIDs::colourMap.getParamID()))
        colourMap->setValueNotifyingHost (colourMap->convertTo0to1 ((float) (stored - 1)));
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

    EngineSettings::applyBlockParameters (fftProcessor,
                                          fftSizeParam != nullptr ? (float) fftSizeParam->getIndex() : 3.0f,
                                          freezeParam != nullptr && freezeParam->get() ? 1.0f : 0.0f,
                                          modeParam != nullptr ? (float) modeParam->getIndex() : 0.0f);

    if (numSamples <= 0)
        return;

    // The channels are averaged straight into the analysis queue.
    fftProcessor.pushAveragedSamples (buffer.getArrayOfReadPointers(), numChannels, numSamples);
}
} // namespace vk::nure
