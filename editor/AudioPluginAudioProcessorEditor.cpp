/*
 * Builds the plug-in window around one MainComponent and keeps two views, standard and clean, each
 * with its own size. Three Values bound to the processor's uiView state carry the clean-view flag
 * and the two sizes as "0 0 W H" text. Switching the flag restores that view's size, aspect ratio
 * and resizer colour, and every resize writes the size back to the view in force. Parameter
 * attachments turn "colourMap" into the image builder's colour map, and turn "hiDPI" with an
 * even-integer display scale into the spectrogram's double resolution.
 */
#include "editor/AudioPluginAudioProcessorEditor.h"

#include "editor/look/PluginLookAndFeel.h"
#include "engine/EngineSettings.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/ThreadRules.h"
#include "framework/gui/look/DesignScale.h"
#include "processor/Params.h"

namespace vk::nure
{
std::shared_ptr<AudioPluginAudioProcessorEditor::DefaultPluginLookAndFeel> AudioPluginAudioProcessorEditor::getDefaultLookAndFeel()
{
    return DefaultPluginLookAndFeel::getDefaultLookAndFeel();
}

juce::String AudioPluginAudioProcessorEditor::toViewBoundsString (int width, int height)
{
    return juce::Rectangle<int> (0, 0, width, height).toString();
}

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p)
    : pluginCore::PluginEditor (p),
      lookAndFeel (getDefaultLookAndFeel()),
      processor (p),
      mainComponent (*this, p),
      cleanViewModeValue (p.uiView.cleanViewMode.getPropertyAsValue()),
      cleanBoundsValue (p.uiView.cleanBounds.getPropertyAsValue()),
      normalBoundsValue (p.uiView.normalBounds.getPropertyAsValue()),
      imageBuilder (&p.imageBuilder)
{
    addAndMakeVisible (mainComponent);

    colourMapAttachment = processor.createParameterAttachment (ParameterIDs::colourMap.getParamID(), [this] (float v) {
        colourMapIndex = EngineSettings::colourMapIndexForChoice (v);
        applyColourMap();
    });

    hiDPIParam = &processor.parameterSet.hiDPI;
    // hiDPIParam is set before the attachment is made, because its callback goes through
    // updateHiDPI, which reads the pointer.
    hiDPIAttachment = processor.createParameterAttachment (ParameterIDs::hiDPI.getParamID(), [this] (float) { updateHiDPI(); });

    // A processor state with no clean-view size yet starts from the latest clean size kept in the
    // global settings, which storeViewBounds updates on every resize.
    if (cleanBoundsValue.toString().isEmpty())
        cleanBoundsValue = globalSettings.getTree().getProperty (pluginCore::GlobalSettingsIDs::latestCleanViewBounds, juce::String()).toString();

    cleanViewModeValue.addListener (this);
    // Called once by hand so that the stored view's size, ratio and resizer colour apply at
    // construction; the listener only hears later changes.
    valueChanged (cleanViewModeValue);

    setOpaque (true);

    // What a host's window of another aspect ratio shows beside the editor (the plug-in
    // wrappers paint it) matches the window's own background.
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (MainComponent::backgroundArgb));
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    // The audio thread stops feeding the analysis before any part of the window goes.
    processor.analysisSuspended.exchange (true);
    cleanViewModeValue.removeListener (this);
    setLookAndFeel (nullptr);
}

bool AudioPluginAudioProcessorEditor::isCleanViewMode() const
{
    return (bool) cleanViewModeValue.getValue();
}

double AudioPluginAudioProcessorEditor::getFixedAspectRatio()
{
    // A ratio of 0.0 leaves the constrainer without a fixed aspect, so the clean view resizes
    // freely.
    return isCleanViewMode() ? 0.0 : pluginCore::DesignScale::editorAspectRatio;
}

void AudioPluginAudioProcessorEditor::valueChanged (juce::Value& value)
{
    if (! value.refersToSameSourceAs (cleanViewModeValue))
        return;

    const auto clean = isCleanViewMode();
    // Clean view hides the resizer with a fully transparent colour; the standard view uses mid
    // grey at half alpha.
    getLookAndFeel().setColour (PluginLookAndFeel::resizerColourId, clean ? juce::Colour (0x00ffffff) : juce::Colour (0x80808080));

    getSizeConstrainer().setFixedAspectRatio (getFixedAspectRatio());

    const auto stored = (clean ? cleanBoundsValue : normalBoundsValue).toString();

    if (stored.isNotEmpty())
    {
        // Only width and height are used: "0 0 1050 578" sizes the editor to 1050 × 578 at the
        // origin, and the constrainer clamps that to the size limits and the ratio in force.
        const auto r = juce::Rectangle<int>::fromString (stored);
        getSizeConstrainer().setBoundsForComponent (this, { 0, 0, r.getWidth(), r.getHeight() }, false, false, false, false);
    }

    // The other view has its own smallest size (the ratio), whether or not the size changed.
    updateHostSizeHints();
}

void AudioPluginAudioProcessorEditor::storeViewBounds()
{
    NURE_ASSERT_MESSAGE_THREAD();
    const auto s = toViewBoundsString (getWidth(), getHeight());
    (isCleanViewMode() ? cleanBoundsValue : normalBoundsValue) = s;
    // The global property always receives the clean-view size, even from the standard view, so it
    // holds the last clean size of any instance.
    globalSettings.getTree().setProperty (pluginCore::GlobalSettingsIDs::latestCleanViewBounds, cleanBoundsValue.toString(), nullptr);
}

void AudioPluginAudioProcessorEditor::resized()
{
    mainComponent.setBounds (0, 0, getWidth(), getHeight());
    // Every size change, including the one valueChanged makes on a switch, is recorded for the
    // view in force.
    storeViewBounds();
}

void AudioPluginAudioProcessorEditor::applyColourMap()
{
    EngineSettings::applyColourMap (*imageBuilder, colourMapIndex);
}

void AudioPluginAudioProcessorEditor::updateHiDPI()
{
    // "2x" takes effect only on a display whose scale is an even integer.
    const auto on = evenIntegerScale && hiDPIParam != nullptr && EngineSettings::isHiDPIChoice ((float) hiDPIParam->getIndex());
    mainComponent.setHiDPI (on);
}

void AudioPluginAudioProcessorEditor::evenIntegerScaleChanged (pluginCore::PluginMoveDetector*, bool isEven)
{
    // An unchanged scale does nothing, so repeated reports of the same scale cause no setHiDPI
    // call.
    if (isEven == evenIntegerScale)
        return;

    evenIntegerScale = isEven;
    updateHiDPI();
}

void AudioPluginAudioProcessorEditor::versionInfoReceived (pluginCore::UpdateChecker* checker, bool newVersionAvailable,
                                                           juce::int64 releaseDateMs)
{
    // No notice opens over the clean view, but the check still counts as made.
    if (isCleanViewMode())
    {
        recordVersionCheck();
        return;
    }

    pluginCore::PluginEditor::versionInfoReceived (checker, newVersionAvailable, releaseDateMs);
}

void AudioPluginAudioProcessorEditor::mouseEnter (const juce::MouseEvent&)
{
    // isMouseOver (true) counts child components, so the corner stays shown while the mouse moves
    // from the editor onto a child.
    if (auto* corner = getResizerCorner())
        corner->setVisible (isMouseOver (true));
}

void AudioPluginAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    if (auto* corner = getResizerCorner())
        corner->setVisible (isMouseOver (true));
}
} // namespace vk::nure
