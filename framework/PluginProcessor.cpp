#include "framework/PluginProcessor.h"

#include "framework/gui/editor/PluginEditor.h"

#include "framework/GlobalSettingsIDs.h"
#include "framework/JuceCompat.h"
#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
PluginProcessor::PluginProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                  PresetsFolders folders,
                                  std::function<void (juce::ValueTree&)> initData,
                                  std::function<void (juce::ValueTree&)> initSettings)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "PARAMS", std::move (layout)),
      presetsManager (*this, std::move (folders))
{
    if (initData)
        initData (dataTree);

    if (initSettings)
        initSettings (settingsTree);
}

PluginProcessor::~PluginProcessor()
{
    // A host may delete the processor on a thread of its own while the message thread runs a
    // callback of one of its members, JUCE's own among them (the parameter state's timer that
    // flushes values into its tree, which no guard of ours can reach): the message thread is
    // held still, boundedly, until every member is gone, so that none runs into the destruction.
    // (The plug-in's own members, gone before this, guard their callbacks themselves.)
    destructionHold.emplace();

    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            apvts.removeParameterListener (withId->paramID, this);
}

//==============================================================================
const juce::String PluginProcessor::getName() const
{
    return NURE_PLUGIN_NAME;
}

void PluginProcessor::initialise()
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            apvts.addParameterListener (withId->paramID, this);

    stateChangeNotifier.startListening (settingsTree, dataTree, presetsManager, [this] { return describeStateBesidesParameters(); });
}

juce::String PluginProcessor::describeStateBesidesParameters() const
{
    // What getStateInformation saves besides the parameters.
    juce::String text;
    text << editorWidth << " " << editorHeight << "\n"
         << presetsManager.getCurrentPresetFile().getFullPathName() << (presetsManager.isDirty() ? " dirty\n" : "\n")
         << settingsTree.toXmlString() << dataTree.toXmlString() << unknownStateParts.describe();
    return text;
}

void PluginProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate.store (newSampleRate);
    prepareProcessing (newSampleRate, maximumExpectedSamplesPerBlock);

    juce::dsp::ProcessSpec processSpec { newSampleRate,
                                         (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock),
                                         (juce::uint32) juce::jmax (0, getTotalNumOutputChannels()) };

    const int maxLatency = juce::jmax (0, getMaximumLatencySamples (processSpec));

    if (bypassDelayLine == nullptr || bypassDelayCapacity < maxLatency)
    {
        bypassDelayCapacity = maxLatency;
        // JUCE's delay line keeps one sample more than its maximum delay.
        bypassDelayLine = std::make_unique<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>> (maxLatency);
    }

    if (processSpec.numChannels > 0 && processSpec.sampleRate > 0 && processSpec.maximumBlockSize > 0)
    {
        bypassDelayLine->prepare (processSpec);
        bypassDelayChannels = (int) processSpec.numChannels;
    }
    else
    {
        bypassDelayChannels = 0;
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const threadRules::ScopedAudioThread audioThread;
    juce::ScopedNoDenormals noDenormals;

    bool expected = true;
    if (resetPending.compare_exchange_strong (expected, false))
        reset();

    processAudioBlock (buffer, midi);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const threadRules::ScopedAudioThread audioThread;
    runBypassDelay (buffer);
}

void PluginProcessor::runBypassDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    // Before the first prepareToPlay there is no line: the audio passes unchanged.
    if (bypassDelayLine == nullptr || bypassDelayChannels == 0)
        return;

    const auto latency = (float) getLatencySamples();
    if (! approximatelyEqual (bypassDelayLine->getDelay(), latency))
        bypassDelayLine->setDelay (latency);

    // With no delay the line would hand every sample back unchanged; skip the work.
    if (bypassDelayLine->getDelay() <= 0.0f)
        return;

    // Channels beyond those the line was prepared for pass unchanged.
    const int channels = juce::jmin (buffer.getNumChannels(), bypassDelayChannels);
    const int numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            bypassDelayLine->pushSample (ch, data[i]);
            data[i] = bypassDelayLine->popSample (ch);
        }
    }
}

//==============================================================================
juce::String PluginProcessor::getVersionString (bool removeWhitespace)
{
    juce::String version (NURE_VERSION_STRING);

    if (isBeta())
    {
        version << " beta";
        if (getBetaNumber() > 0)
            version << " " << juce::String (getBetaNumber());
    }

    if (removeWhitespace)
        version = version.removeCharacters (" \n\r\t");

    return version;
}

juce::String PluginProcessor::getAboutText()
{
    juce::String text;
    text << getName() << " - " << juce::AudioProcessor::getWrapperTypeDescription (wrapperType);
    if (isBeta())
        text << " Beta";
    text << " \n\n"
         << juce::translate ("version") << " " << getVersionString (false)
         << "  (" << __DATE__ << ")";
    return text;
}

juce::String PluginProcessor::getXmlTagName() const
{
    return getName().removeCharacters (" _-:");
}

namespace
{
// A stored default editor size: the setting's text read as a decimal integer
// (leading blanks and a sign allowed, reading stops at the first non-digit);
// anything below 1 falls back to the built-in size.
int storedOrDefaultSize (const juce::ValueTree& settings, const juce::Identifier& key, int builtIn)
{
    const auto stored = settings.getProperty (key, "-1").toString().getIntValue();
    return stored >= 1 ? stored : builtIn;
}
} // namespace

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    NURE_ASSERT_MESSAGE_THREAD();
    // The window fills in its view state and size as it opens: nothing the user changed.
    const StateChangeNotifier::ScopedHostChange opening (stateChangeNotifier);
    auto* editor = createPluginEditor();

    if (editor != nullptr)
        editor->initialiseEditor();

    return editor;
}

int PluginProcessor::getEditorWidth() const
{
    NURE_ASSERT_MESSAGE_THREAD();
    return editorWidth > 0 ? editorWidth : storedOrDefaultSize (globalSettings.getTree(), GlobalSettingsIDs::defaultWidth, 1050);
}

int PluginProcessor::getEditorHeight() const
{
    NURE_ASSERT_MESSAGE_THREAD();
    return editorHeight > 0 ? editorHeight : storedOrDefaultSize (globalSettings.getTree(), GlobalSettingsIDs::defaultHeight, 900);
}

std::unique_ptr<juce::ParameterAttachment> PluginProcessor::createParameterAttachment (const juce::String& parameterID,
                                                                                       std::function<void (float)> onChange)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    auto* parameter = apvts.getParameter (parameterID);
    if (parameter == nullptr)
        return nullptr;

    auto attachment = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (onChange), &undoManager);
    attachment->sendInitialUpdate();
    return attachment;
}

std::unique_ptr<ParameterCallback> PluginProcessor::createParameterCallback (const juce::String& parameterID,
                                                                             std::function<void (float)> onChange)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    auto* parameter = apvts.getParameter (parameterID);
    if (parameter == nullptr)
        return nullptr;

    return std::make_unique<ParameterCallback> (*parameter, std::move (onChange));
}

void PluginProcessor::parameterChanged (const juce::String&, float)
{
    // Runs on the audio thread for automation: setDirty only flips an atomic there and
    // leaves the listeners to the message thread.
    presetsManager.setDirty (true);
}

} // namespace vk::pluginCore
