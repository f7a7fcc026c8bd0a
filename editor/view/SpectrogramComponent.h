#pragma once

#include "engine/EngineSettings.h"
#include "framework/gui/editor/GuiUtils.h"
#include "processor/AudioPluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vk::nure
{
/** The live spectrogram: paints the newest picture the image thread "ima" published, on the
    display's refresh (at most every 10 ms, and only when a new picture is there).

    It owns the analysis rhythm: while it is really on screen (its window shown, see
    GuiUtils::ComponentVisibilityObserver) the queues are flushed, "ima" runs and the audio
    thread feeds the analysis; while it is hidden the analysis is suspended and "ima" stopped.
    It derives the hop and frames per column from "speed", "mode", "fftSize", the sample rate and
    double resolution, and asks "ima" for a picture of its own size (twice it at double resolution).
    Mouse positions become frequency readouts that its owner shows; shift-click toggles "freeze".

    Message thread only.
*/
class SpectrogramComponent : public juce::Component
{
public:
    SpectrogramComponent (AudioPluginAudioProcessor&, FFTProcessor&, SpectrogramImageBuilder&);
    ~SpectrogramComponent() override;

    /** Hover readout (event moved to the readout position, readout text). */
    std::function<void (const juce::MouseEvent&, const juce::String&)> onMouseMove;
    /** Readout while a button is held (also called on the press). */
    std::function<void (const juce::MouseEvent&, const juce::String&)> onMouseDrag;
    std::function<void (const juce::MouseEvent&)> onMouseUp, onMouseEnter, onMouseExit;

    /** The visibility observer's report: on screen or not. */
    void showingChanged (bool isShowing);

    /** Double resolution: the picture is made at twice the component's size. */
    void setHiDPI (bool shouldBeOn);
    bool isHiDPI() const noexcept { return hiDPI; }

    /** Recomputes the hop and frames per column and sends them to the analysis; asks for the
        picture's size when it can (see requestImageSize). */
    void updateAnalysisRate();

    /** Asks "ima" for a picture of this component's size (twice it at double resolution), once
        the component has a size and the analysis a rhythm; nothing before. */
    void requestImageSize();

    /** Stops "ima" (1000 ms time-out) before anything it reports to goes away. */
    void stopImageThread();

    /** The readout text for a position in this component. */
    juce::String getReadoutText (juce::Point<float> position) const;

    int getSamplesPerColumn() const noexcept { return samplesPerColumn; }
    int getHopSize() const noexcept { return hopSize; }
    bool isCrosshairVisible() const noexcept { return crosshairVisible; }
    juce::Point<float> getMousePosition() const noexcept { return mousePosition; }
    int getRepaintCount() const noexcept { return repaintCount; }
    juce::Rectangle<int> getLastRepaintArea() const noexcept { return lastRepaintArea; }

    /** The display-refresh callback; time in seconds. Repaints for a newly published
        picture, at most once per frame of the display (see setDisplayRefreshRate). */
    void refresh (double timeSeconds);

    /** The refresh rate of the display the view is on, in Hz; 0 where the display does not
        say (JUCE then calls refresh at 100 Hz): the view then paces itself as on a 60 Hz one.
        The view looks the rate up itself when it shows, changes size, and once a second. */
    void setDisplayRefreshRate (double hz) noexcept;

    /** Looks up the refresh rate (Hz, 0 where unknown) of the display showing an area of the
        screen. */
    using DisplayRateLookup = std::function<double (juce::Rectangle<int> screenArea)>;

    /** Replaces where the view looks its display's rate up (by default JUCE's list of
        displays), e.g. to move the view to a display of another rate; an empty one restores
        the default. */
    void setDisplayRefreshRateLookup (DisplayRateLookup lookup);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** How early a refresh may come for its display frame, in seconds: JUCE's refresh timer
        counts whole milliseconds and is not tied to the display. */
    static constexpr double frameTimingSlack = 0.002;

private:
    /** What the parameters and this view's double resolution ask of the engine. */
    EngineSettings getEngineSettings() const;

    juce::MouseEvent withStoredPosition (const juce::MouseEvent&);
    void updateDisplayRefreshRate();

    AudioPluginAudioProcessor& processor;
    std::unique_ptr<pluginCore::GuiUtils::ComponentVisibilityObserver> visibilityObserver;
    bool crosshairVisible = false;
    juce::Point<float> mousePosition;
    bool hiDPI = false;
    int samplesPerColumn = 0;
    int hopSize = 0;
    juce::Graphics::ResamplingQuality resamplingQuality = juce::Graphics::lowResamplingQuality;
    juce::AudioParameterChoice* modeParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
    juce::AudioParameterChoice* fftSizeParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> fftSizeAttachment;
    juce::AudioParameterBool* freezeParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> freezeAttachment;
    juce::AudioParameterFloat* speedParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> speedAttachment;
    FFTProcessor& fftProcessor;
    SpectrogramImageBuilder& imageBuilder;
    juce::VBlankAttachment vBlankAttachment;
    double framePeriod = 1.0 / 60.0;
    double nextFrameTime = 0.0;
    double displayRateCheckTime = 0.0;
    DisplayRateLookup displayRateLookup;
    int repaintCount = 0;
    juce::Rectangle<int> paintedPictureSize, lastRepaintArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramComponent)
};
} // namespace vk::nure
