#include "editor/view/SpectrogramComponent.h"

#include "editor/view/FrequencyLabels.h"
#include "engine/EngineSettings.h"
#include "framework/ThreadRules.h"
#include "processor/Params.h"

namespace vk::nure
{
SpectrogramComponent::SpectrogramComponent (AudioPluginAudioProcessor& p, FFTProcessor& fft, SpectrogramImageBuilder& builder)
    : processor (p), fftProcessor (fft), imageBuilder (builder)
{
    visibilityObserver = std::make_unique<pluginCore::GuiUtils::ComponentVisibilityObserver> (*this);
    visibilityObserver->onVisibilityChanged = [this] (bool isShowing) { showingChanged (isShowing); };

    fftProcessor.onSampleRateChanged = [this] (double) { updateAnalysisRate(); };
    fftProcessor.flushFifos();

    const auto& parameters = processor.parameterSet;
    modeParam = &parameters.mode;
    modeAttachment = processor.createParameterAttachment (ParameterIDs::mode.getParamID(), [this] (float) { updateAnalysisRate(); });
    fftSizeParam = &parameters.fftSize;
    fftSizeAttachment = processor.createParameterAttachment (ParameterIDs::fftSize.getParamID(), [this] (float) { updateAnalysisRate(); });
    freezeParam = &parameters.freeze;
    freezeAttachment = processor.createParameterAttachment (ParameterIDs::freeze.getParamID(), [] (float) {});
    speedParam = &parameters.speed;
    speedAttachment = processor.createParameterAttachment (ParameterIDs::speed.getParamID(), [this] (float) { updateAnalysisRate(); });

    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setOpaque (true);
}

SpectrogramComponent::~SpectrogramComponent()
{
    stopImageThread();
    fftProcessor.onSampleRateChanged = nullptr;
    vBlankAttachment = {};
    speedAttachment.reset();
    freezeAttachment.reset();
    fftSizeAttachment.reset();
    modeAttachment.reset();
    visibilityObserver.reset();
}

void SpectrogramComponent::stopImageThread()
{
    NURE_ASSERT_MESSAGE_THREAD();
    imageBuilder.stopThread (1000);
}

void SpectrogramComponent::showingChanged (bool isShowing)
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (isShowing)
    {
        updateDisplayRefreshRate();
        fftProcessor.flushFifos();
        vBlankAttachment = juce::VBlankAttachment (this, [this] {
            // JUCE 7 gives no time stamp: the refresh reads the clock itself.
            refresh (juce::Time::getMillisecondCounterHiRes() * 0.001);
        });

        if (! imageBuilder.isThreadRunning())
            imageBuilder.startThread (juce::Thread::Priority::high);

        processor.analysisSuspended = false;
    }
    else
    {
        processor.analysisSuspended = true;
        vBlankAttachment = {};
        stopImageThread();
    }
}

void SpectrogramComponent::setDisplayRefreshRate (double hz) noexcept
{
    framePeriod = 1.0 / (hz > 0.0 ? hz : 60.0);
}

namespace
{
double rateOfDisplayShowing (juce::Rectangle<int> screenArea)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenArea);
    return display != nullptr ? display->verticalFrequencyHz.value_or (0.0) : 0.0;
}
} // namespace

void SpectrogramComponent::setDisplayRefreshRateLookup (DisplayRateLookup lookup)
{
    displayRateLookup = std::move (lookup);
}

void SpectrogramComponent::updateDisplayRefreshRate()
{
    // Looked up when the view shows or changes size and once a second while it refreshes, not
    // per frame: finding the view's place on the screen can ask the X server.
    const auto area = getScreenBounds();
    setDisplayRefreshRate (displayRateLookup ? displayRateLookup (area) : rateOfDisplayShowing (area));
}

void SpectrogramComponent::refresh (double timeSeconds)
{
    NURE_ASSERT_MESSAGE_THREAD();
    // Pictures come out up to every 8 ms, and JUCE calls this at the display's rate, or at
    // 100 Hz where the display does not say: a screen shows no more than one picture per
    // frame, and in Scroll mode every repaint copies the whole picture. So at most one repaint
    // per display frame, on a clock of frames rather than from the last repaint, so that a
    // refresh timer a little faster than the display does not halve the rate.
    if (timeSeconds < nextFrameTime - frameTimingSlack)
        return;

    // The window may have moved to a display of another rate: looked at again once a second
    // (the first refresh only starts that second; showing the view has just looked).
    if (displayRateCheckTime <= 0.0)
    {
        displayRateCheckTime = timeSeconds;
    }
    else if (timeSeconds - displayRateCheckTime >= 1.0)
    {
        displayRateCheckTime = timeSeconds;
        updateDisplayRefreshRate();
    }

    // Only a newly published picture is worth a repaint, and only where it changed.
    auto& buffer = imageBuilder.getImageBuffer();

    if (! buffer.acquireNewest())
        return;

    const auto& slot = buffer.getConsumerSlot();
    const auto picture = slot.pictureArea;
    auto changed = slot.changedArea;

    // A picture of another size than the one on screen is drawn whole.
    if (picture.getWidth() != paintedPictureSize.getWidth() || picture.getHeight() != paintedPictureSize.getHeight())
        changed = { 0, 0, picture.getWidth(), picture.getHeight() };

    paintedPictureSize = picture.withZeroOrigin();

    if (changed.isEmpty() || picture.isEmpty())
        return;

    // Picture pixels to component pixels (the picture is twice the size at double resolution).
    const auto sx = (double) getWidth() / picture.getWidth(), sy = (double) getHeight() / picture.getHeight();
    const auto x0 = (int) std::floor (changed.getX() * sx), y0 = (int) std::floor (changed.getY() * sy);
    const auto x1 = (int) std::ceil (changed.getRight() * sx), y1 = (int) std::ceil (changed.getBottom() * sy);

    // A refresh late within its frame keeps the clock; after a pause (no new picture for more
    // than a frame) the clock starts again from now, with no frames owed.
    nextFrameTime = timeSeconds < nextFrameTime + framePeriod ? nextFrameTime + framePeriod : timeSeconds + framePeriod;
    ++repaintCount;
    lastRepaintArea = juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1, y1).getIntersection (getLocalBounds());
    repaint (lastRepaintArea);
}

void SpectrogramComponent::setHiDPI (bool shouldBeOn)
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (shouldBeOn == hiDPI)
        return;

    hiDPI = shouldBeOn;
    updateAnalysisRate();
    requestImageSize();
}

EngineSettings SpectrogramComponent::getEngineSettings() const
{
    auto values = processor.getParameterValues();

    // "2x" also needs a display whose scale is an even integer: the editor decides, this view
    // follows (setHiDPI).
    values.hiDPI = hiDPI ? 1.0f : 0.0f;
    return EngineSettings::fromParameters (values);
}

void SpectrogramComponent::updateAnalysisRate()
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (modeParam == nullptr || fftSizeParam == nullptr)
        return;

    // The size the analysis really uses (a blank choice, reachable only through automation,
    // analyses with the largest size): the hop is made for that size, not for none.
    const auto rhythm = getEngineSettings().applyRhythm (fftProcessor, imageBuilder, fftProcessor.sampleRate.load());
    samplesPerColumn = rhythm.samplesPerColumn;
    hopSize = rhythm.hopSize;

    // The picture waits for a rhythm: a view laid out before its first one (a window opened on
    // a host's thread gets its parameter callbacks later) asks for it now.
    requestImageSize();
}

void SpectrogramComponent::requestImageSize()
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (hopSize <= 0 || samplesPerColumn <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return;

    getEngineSettings().applyImageSize (imageBuilder, getWidth(), getHeight());
}

void SpectrogramComponent::resized()
{
    updateDisplayRefreshRate();
    requestImageSize();
}

juce::String SpectrogramComponent::getReadoutText (juce::Point<float> position) const
{
    const auto height = (float) getHeight();

    if (height <= 0.0f)
        return frequencyToReadoutText (0.0);

    const auto y = juce::jlimit (0.0f, height, position.y + 0.5f);
    const auto hz = imageBuilder.getFrequencyScale().positionToFrequency (1.0f - y / height);
    return frequencyToReadoutText ((double) hz);
}

juce::MouseEvent SpectrogramComponent::withStoredPosition (const juce::MouseEvent& e)
{
    mousePosition = { juce::jlimit (0.0f, (float) getWidth(), e.position.x), e.position.y };
    return e.withNewPosition (mousePosition);
}

void SpectrogramComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto moved = withStoredPosition (e);

    if (e.mouseWasDraggedSinceMouseDown() || e.mods.isRightButtonDown())
        return;

    if (onMouseMove)
        onMouseMove (moved, getReadoutText (mousePosition));
}

void SpectrogramComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto moved = withStoredPosition (e);

    if (crosshairVisible)
        repaint();

    if (! e.mods.isRightButtonDown() && onMouseDrag)
        onMouseDrag (moved, getReadoutText (mousePosition));
}

void SpectrogramComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto moved = withStoredPosition (e);

    if (e.mods.isRightButtonDown())
        return;

    if (e.mods.isShiftDown())
    {
        if (freezeAttachment != nullptr && freezeParam != nullptr)
            freezeAttachment->setValueAsCompleteGesture (freezeParam->get() ? 0.0f : 1.0f);
        return;
    }

    if (onMouseDrag)
    {
        crosshairVisible = true;
        setMouseCursor (juce::MouseCursor::NoCursor);
        repaint();
        onMouseDrag (moved, getReadoutText (mousePosition));
    }
}

void SpectrogramComponent::mouseUp (const juce::MouseEvent& e)
{
    if (crosshairVisible)
        repaint();

    crosshairVisible = false;
    setMouseCursor (juce::MouseCursor::CrosshairCursor);

    if (onMouseUp)
        onMouseUp (e);
}

void SpectrogramComponent::mouseEnter (const juce::MouseEvent& e)
{
    if (onMouseEnter)
        onMouseEnter (e);
}

void SpectrogramComponent::mouseExit (const juce::MouseEvent& e)
{
    if (! onMouseExit)
        return;

    // A drag that leaves the view keeps its readout.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        if (under != nullptr && (under == this || isParentOf (under))
            && (source.getCurrentModifiers().isAnyMouseButtonDown() || ! source.isMouse()))
            return;
    }

    onMouseExit (e);
}

void SpectrogramComponent::paint (juce::Graphics& g)
{
    // How the picture reaches the screen, decided here alone: JUCE's software renderer draws
    // it into the window's backing image, which goes to the X server. The picture comes in
    // the window's own pixel layout (PaddedRGBImageType), and JUCE's Linux peer is patched to
    // keep an opaque window's image in that layout without clearing it first
    // (patches/juce/linux-peer-opaque-window-image.patch), so a picture drawn unscaled is one
    // copy of each row: the least a picture can cost whose every pixel moves with every new
    // one (Scroll mode). OpenGL would spare the CPU that copy only where a GPU draws (with
    // Mesa's software rasteriser the CPU does the work again), and it would need this same path
    // anyway wherever no context can be made (virtual or remote X displays), plus a rendering
    // thread of its own per open window.
    g.setImageResamplingQuality (resamplingQuality);

    const auto& slot = imageBuilder.getImageBuffer().getConsumerSlot();
    const auto area = slot.pictureArea;

    if (slot.image.isValid() && ! area.isEmpty())
    {
        // The slot may be wider than the picture; the component's clip keeps the rest out.
        // No sub-image is made, so nothing is allocated per frame.
        if (area.getWidth() == getWidth() && area.getHeight() == getHeight())
            g.drawImageAt (slot.image, -area.getX(), -area.getY());
        else
            g.drawImageTransformed (slot.image,
                                    juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                                        .scaled ((float) getWidth() / (float) area.getWidth(),
                                                 (float) getHeight() / (float) area.getHeight()));
    }
    else
    {
        g.fillAll (juce::Colours::black);
    }

    if (crosshairVisible)
    {
        g.setColour (juce::Colour (0xff808080));
        const auto t = hiDPI ? 0.5f : 1.0f;
        const auto snap = [this] (float v) { return hiDPI ? std::round (2.0f * v) * 0.5f : std::round (v); };
        g.fillRect (juce::Rectangle<float> (0.0f, snap (mousePosition.y), (float) getWidth(), t));
        g.fillRect (juce::Rectangle<float> (snap (mousePosition.x), 0.0f, t, (float) getHeight()));
    }
}
} // namespace vk::nure
