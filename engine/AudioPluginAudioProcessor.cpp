/*
 * The audio-side processor: it looks up the parameters it reads on the audio thread and ties the
 * others, through attachments, to the image builder and the FFT processor, whose callbacks push
 * each new value on. Floor and ceiling share one handler, updateGainRange, which sets the FFT
 * floor gain and the builder's dB range together. Each block reads the FFT size, freeze and mode
 * afresh before averaging the input channels into the analysis queue, so a change takes effect on
 * the next block.
 */
#include "engine/AudioPluginAudioProcessor.h"

#include "framework/GlobalSettingsIDs.h"

#include "engine/PresetsFolderSetup.h"

namespace vk::nure
{
AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : pluginCore::PluginProcessor (Params::createParameterLayout(), makePresetsFolders(), {},
                                   [this] (juce::ValueTree& settings) { data::addDefaultUIView (settings, &undoManager); })
{
    // A failed cast leaves the pointer null; processAudioBlock and updateGainRange check for null
    // before reading and fall back to defaults.
    modeParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParameterIDs::mode.getParamID()));
    fftSizeParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParameterIDs::fftSize.getParamID()));
    freezeParam = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter (ParameterIDs::freeze.getParamID()));
    colourMapParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParameterIDs::colourMap.getParamID()));

    // Loading a preset or a saved state leaves the freeze switch as it is.
    lockedParams.addIfNotAlreadyThere (ParameterIDs::freeze.getParamID());

    drawModeAttachment = createParameterAttachment (ParameterIDs::drawMode.getParamID(), [this] (float value)
    {
        // Choice index 1 selects scroll mode and any other index turns it off; rounding guards
        // against a value slightly off an integer.
        imageBuilder.setScrollMode (juce::roundToInt (value) == 1);
    });
    freqScaleAttachment = createParameterAttachment (ParameterIDs::freqScale.getParamID(), [this] (float value)
    {
        // Choices 2 to 5 are empty entries: they give the linear scale.
        imageBuilder.setFrequencyScaleType (juce::roundToInt (value) == 1 ? 1 : 0);
    });

    floorParam = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (ParameterIDs::floor.getParamID()));
    // Both handlers ignore their argument and recompute from the two current values, so either
    // change updates the whole range.
    floorAttachment = createParameterAttachment (ParameterIDs::floor.getParamID(), [this] (float) { updateGainRange(); });
    ceilingParam = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (ParameterIDs::ceiling.getParamID()));
    ceilingAttachment = createParameterAttachment (ParameterIDs::ceiling.getParamID(), [this] (float) { updateGainRange(); });

    minFreqAttachment = createParameterAttachment (ParameterIDs::minFreq.getParamID(), [this] (float value)
    {
        // The parameter value is divided by 100 before it reaches the builder: 50 becomes 0.5.
        imageBuilder.setMinFrequency (value * 0.01f);
    });
    maxFreqAttachment = createParameterAttachment (ParameterIDs::maxFreq.getParamID(), [this] (float value)
    {
        imageBuilder.setMaxFrequency (value * 0.01f);
    });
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

void AudioPluginAudioProcessor::updateGainRange()
{
    if (floorParam == nullptr || ceilingParam == nullptr)
        return;

    const float floorDb = floorParam->get();
    const float ceilingDb = ceilingParam->get();
    // The lower of the two sets the floor gain, so a floor above the ceiling never cuts above the
    // ceiling. For example, -60 dB gives 10^(-3) = 0.001; at or below -140 dB the gain is 0, which
    // every positive magnitude exceeds.
    const float lo = juce::jmin (floorDb, ceilingDb);

    fftProcessor.floorGain.store (lo > -140.0f ? std::pow (10.0f, lo * 0.05f) : 0.0f);
    imageBuilder.setFloorDb (floorDb);
    imageBuilder.setCeilingDb (ceilingDb);
}

void AudioPluginAudioProcessor::initialise()
{
    pluginCore::PluginProcessor::initialise();

    // The last colour map the user chose (stored as index + 1; absent selects map 0).
    const int stored = globalSettings.getTree().getProperty (pluginCore::GlobalSettingsIDs::preferedMap, 0).toString().getIntValue();
    // The stored number is one above the index: a stored 3 selects map 2.
    if (auto* colourMap = apvts.getParameter (ParameterIDs::colourMap.getParamID()))
        colourMap->setValueNotifyingHost (colourMap->convertTo0to1 ((float) (stored - 1)));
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

    // Input must match output, so mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == out;
}

void AudioPluginAudioProcessor::prepareProcessing (double newSampleRate, int maximumBlockSize)
{
    // The negated test also rejects a NaN rate, which fails every comparison.
    if (! (newSampleRate > 0.0))
        return;

    fftProcessor.prepareToPlay (newSampleRate);
    juce::ignoreUnused (maximumBlockSize);
}

void AudioPluginAudioProcessor::processAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // While suspended, audio only passes through the bypass delay and nothing reaches the
    // analysis.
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

    // With no channels or no valid rate there is nothing to analyse; the buffer is cleared so
    // stale samples are not passed on.
    if (numInputs == 0 || numOutputs == 0 || ! (getSampleRate() > 0.0) || numChannels == 0)
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    // Output channels beyond the inputs get channel 0's samples rather than whatever the buffer
    // held.
    if (! buffer.hasBeenCleared())
        for (int ch = numInputs; ch < juce::jmin (numOutputs, numChannels); ++ch)
            buffer.copyFrom (ch, 0, buffer, 0, 0, numSamples);

    // Without the parameter, choice 3 is used.
    const int fftSize = Params::fftSizeForChoice (fftSizeParam != nullptr ? (float) fftSizeParam->getIndex() : 3.0f);
    fftProcessor.setWindowLength (fftSize - 1); // does nothing when that length is in use

    // These flags are stored before the empty-block return, so a change reaches the FFT processor
    // even when a block has no samples.
    fftProcessor.freeze.store (freezeParam != nullptr && freezeParam->get());
    fftProcessor.enhanced.store (modeParam != nullptr && modeParam->getIndex() != 0);

    if (numSamples <= 0)
        return;

    // The channels are averaged straight into the analysis queue.
    fftProcessor.pushAveragedSamples (buffer.getArrayOfReadPointers(), numChannels, numSamples);
}
} // namespace vk::nure
