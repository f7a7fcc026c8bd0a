#pragma once

#include "editor/MainComponent.h"
#include "editor/look/PluginDefaultLookAndFeel.h"
#include "framework/PluginGlobalSettings.h"
#include "framework/gui/editor/PluginEditor.h"
#include "processor/AudioPluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vk::nure
{
/** The plug-in's window: one MainComponent filling it; the standard view (fixed 1.818 aspect)
    and the clean view (spectrogram only, free aspect), each remembering its own size; the
    "colourMap" parameter turned into the image builder's colour map; "hiDPI" together with an
    even-integer display scale turned into double resolution. Message thread. */
class AudioPluginAudioProcessorEditor : public pluginCore::PluginEditor,
                                        private juce::Value::Listener
{
public:
    using DefaultPluginLookAndFeel = PluginDefaultLookAndFeel;

    /** The process-wide plug-in look-and-feel holder (installed as JUCE's default while any
        editor holds it). */
    static std::shared_ptr<DefaultPluginLookAndFeel> getDefaultLookAndFeel();

    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&);
    ~AudioPluginAudioProcessorEditor() override;

    bool isCleanViewMode() const;

    /** Records the current size as the size of the view in force. */
    void storeViewBounds();

    /** Makes the image builder use colourMapIndex (no work when it already does). */
    void applyColourMap();

    /** Double resolution: on when "hiDPI" is on and the display scale is an even integer. */
    void updateHiDPI();

    SizeLimits getEditorSizeLimits() override { return { 100, 100, 10000, 10000 }; }
    double getFixedAspectRatio() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    void versionInfoReceived (pluginCore::UpdateChecker*, bool newVersionAvailable, juce::int64 releaseDateMs) override;
    void evenIntegerScaleChanged (pluginCore::PluginMoveDetector*, bool isEven) override;

    MainComponent& getMainComponent() noexcept { return mainComponent; }
    int getColourMapIndex() const noexcept { return colourMapIndex; }

    /** The text an editor size is kept as: "0 0 W H". */
    static juce::String toViewBoundsString (int width, int height);

private:
    void valueChanged (juce::Value&) override;

    std::shared_ptr<DefaultPluginLookAndFeel> lookAndFeel;
    pluginCore::PluginGlobalSettings globalSettings;
    AudioPluginAudioProcessor& processor;
    bool evenIntegerScale = false;
    juce::TooltipWindow tooltipWindow { this };
    MainComponent mainComponent;
    juce::Value cleanViewModeValue, cleanBoundsValue, normalBoundsValue;
    SpectrogramImageBuilder* imageBuilder = nullptr;
    std::unique_ptr<juce::ParameterAttachment> colourMapAttachment;
    juce::AudioParameterChoice* hiDPIParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> hiDPIAttachment;
    int colourMapIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
} // namespace vk::nure
