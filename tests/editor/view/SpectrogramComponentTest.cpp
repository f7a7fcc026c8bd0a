#include "editor/view/SpectrogramComponent.h"
#include "editor/view/FrequencyLabels.h"
#include "processor/Params.h"
#include "tests/support/HostRecorder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestEditor.h"

#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace vk::nure
{
namespace
{
using test::makeMouseEvent;
using test::setParameter;

/** Puts a picture of the given size into the builder's hand-over as "ima" would, filled with a
    colour, and publishes it. */
void publishPicture (SpectrogramImageBuilder& builder, int width, int height, juce::Colour colour, int slack = 0,
                     std::optional<juce::Rectangle<int>> changed = std::nullopt)
{
    auto& buffer = builder.getImageBuffer();
    auto& slot = buffer.getProducerSlot();
    slot.image = juce::Image (juce::Image::RGB, width + slack, height, true);
    juce::Graphics g (slot.image);
    g.fillAll (juce::Colours::red); // the slack around the picture must never show
    g.setColour (colour);
    g.fillRect (slack, 0, width, height);
    slot.pictureArea = { slack, 0, width, height };
    slot.changedArea = changed.value_or (juce::Rectangle<int> (width, height));
    buffer.publish();
}

class SpectrogramComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 512);
        test::handlePendingMessages(); // the rate change reaches the view through the message thread
    }

    AudioPluginAudioProcessor processor;
};
} // namespace

TEST_F (SpectrogramComponentTest, TheRateFollowsSpeedModeSizeSampleRateAndDoubleResolution)
{
    struct Case
    {
        double rate;
        float speed;
        int mode, fftChoice;
        bool hiDPI;
        int samplesPerColumn, hop, framesPerColumn;
    };

    const Case cases[] = {
        { 44100, 0, 0, 3, false, 2205, 2205, 1 },
        { 44100, 0, 0, 3, true, 1103, 1103, 1 },
        { 44100, 0, 1, 3, false, 2205, 275, 8 },
        { 44100, 0, 1, 3, true, 1103, 136, 8 },
        { 44100, 0, 1, 5, false, 2205, 1100, 2 },
        { 44100, 30, 1, 3, false, 733, 364, 2 },
        { 48000, 30, 1, 3, false, 798, 198, 4 },
        { 48000, 60, 1, 3, true, 111, 96, 1 },
        { 48000, 100, 0, 0, false, 120, 120, 1 },
        { 44100, 60, 0, 3, false, 203, 203, 1 },
        // A blank size choice analyses with the largest size: the hop is made for it.
        { 44100, 0, 1, 8, false, 2205, 1100, 2 },
    };

    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);

    for (const auto& c : cases)
    {
        const auto tag = juce::String (c.rate) + " Hz, speed " + juce::String (c.speed) + ", mode " + juce::String (c.mode)
                         + ", size " + juce::String (c.fftChoice) + (c.hiDPI ? ", 2x" : "");
        processor.prepareToPlay (c.rate, 512);
        test::handlePendingMessages(); // the rate change reaches the view through the message thread
        setParameter (processor, ParameterIDs::speed, c.speed);
        setParameter (processor, ParameterIDs::mode, (float) c.mode);
        setParameter (processor, ParameterIDs::fftSize, (float) c.fftChoice);
        view.setHiDPI (c.hiDPI);
        view.updateAnalysisRate();

        EXPECT_EQ (view.getSamplesPerColumn(), c.samplesPerColumn) << tag;
        EXPECT_EQ (view.getHopSize(), c.hop) << tag;
        EXPECT_EQ (processor.fftProcessor.hopSize.load(), c.hop) << tag;
        EXPECT_EQ (processor.imageBuilder.getFramesPerColumn(), c.framesPerColumn) << tag;
    }
}

TEST_F (SpectrogramComponentTest, TheImageIsAskedForAtTheViewSizeOrTwiceIt)
{
    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
    view.setSize (300, 200);
    EXPECT_EQ (processor.imageBuilder.getRequestedImageWidth(), 300);
    EXPECT_EQ (processor.imageBuilder.getRequestedImageHeight(), 200);

    view.setHiDPI (true);
    EXPECT_EQ (processor.imageBuilder.getRequestedImageWidth(), 600);
    EXPECT_EQ (processor.imageBuilder.getRequestedImageHeight(), 400);

    // An empty view asks for nothing.
    AudioPluginAudioProcessor other;
    SpectrogramComponent empty (other, other.fftProcessor, other.imageBuilder);
    empty.setSize (0, 200);
    empty.setHiDPI (true);
    EXPECT_EQ (other.imageBuilder.getRequestedImageWidth(), 0);
    EXPECT_EQ (other.imageBuilder.getRequestedImageHeight(), 0);
}

TEST_F (SpectrogramComponentTest, NoImageIsAskedForBeforeThereIsAnAnalysisRate)
{
    // No sample rate, or one so low that a column holds no sample at the fastest speed
    // (0.0025 s x 100 Hz rounds to 0): no hop, so no picture to ask for.
    for (const auto rate : { 0.0, 100.0 })
    {
        SCOPED_TRACE (rate);
        AudioPluginAudioProcessor idle;
        idle.fftProcessor.sampleRate = rate;
        setParameter (idle, ParameterIDs::speed, 100.0f);

        SpectrogramComponent view (idle, idle.fftProcessor, idle.imageBuilder);
        view.setSize (300, 200);
        view.setHiDPI (true);
        ASSERT_EQ (view.getHopSize(), 0);
        EXPECT_EQ (idle.imageBuilder.getRequestedImageWidth(), 0);
        EXPECT_EQ (idle.imageBuilder.getRequestedImageHeight(), 0);

        // Once a rate gives a hop, the next size change asks for the picture.
        idle.fftProcessor.sampleRate = 48000.0;
        view.updateAnalysisRate();
        view.setSize (301, 200);
        EXPECT_EQ (idle.imageBuilder.getRequestedImageWidth(), 602);
        EXPECT_EQ (idle.imageBuilder.getRequestedImageHeight(), 400);
    }
}

TEST_F (SpectrogramComponentTest, TheAnalysisRunsExactlyWhileTheViewIsOnScreen)
{
    vk::test::BareEditor editor (600, 400);
    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
    editor.addAndMakeVisible (view);
    view.setBounds (0, 0, 600, 400);

    ASSERT_TRUE (processor.analysisSuspended.load());
    EXPECT_FALSE (processor.imageBuilder.isThreadRunning());

    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! processor.analysisSuspended.load(); }, 3000));
    EXPECT_TRUE (processor.imageBuilder.isThreadRunning());

    view.setVisible (false);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return processor.analysisSuspended.load(); }, 3000));
    EXPECT_FALSE (processor.imageBuilder.isThreadRunning());

    view.setVisible (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! processor.analysisSuspended.load(); }, 3000));

    editor.removeFromDesktop();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return processor.analysisSuspended.load(); }, 3000));
    EXPECT_FALSE (processor.imageBuilder.isThreadRunning());
}

TEST_F (SpectrogramComponentTest, RefreshRepaintsOnlyForANewPicture)
{
    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
    view.setSize (100, 50);

    view.refresh (1.0);
    EXPECT_EQ (view.getRepaintCount(), 0) << "nothing published yet";

    publishPicture (processor.imageBuilder, 100, 50, juce::Colours::green);
    view.refresh (1.0);
    EXPECT_EQ (view.getRepaintCount(), 1);

    view.refresh (1.05);
    EXPECT_EQ (view.getRepaintCount(), 1) << "no new picture, no repaint";

    // After a pause the next picture is drawn at once, and the one after it a frame later.
    publishPicture (processor.imageBuilder, 100, 50, juce::Colours::blue);
    view.refresh (5.0);
    EXPECT_EQ (view.getRepaintCount(), 2);
    publishPicture (processor.imageBuilder, 100, 50, juce::Colours::green);
    view.refresh (5.01);
    EXPECT_EQ (view.getRepaintCount(), 2) << "10 ms after a repaint, within the same 60 Hz frame";
    view.refresh (5.0167);
    EXPECT_EQ (view.getRepaintCount(), 3);
}

TEST_F (SpectrogramComponentTest, RefreshRepaintsAtMostOncePerDisplayFrame)
{
    // JUCE's refresh timer runs at the display's rate in whole milliseconds (1000 / rate,
    // rounded down), or every 10 ms where the display names no rate; a new picture waits at
    // every refresh. Over one second the view repaints as often as the display shows a frame
    // (a display that names no rate counts as 60 Hz).
    struct Case
    {
        double displayHz;
        int timerMs;
        int framesPerSecond;
    };

    for (const auto& c : { Case { 0.0, 10, 60 }, Case { 60.0, 16, 60 }, Case { 50.0, 20, 50 }, Case { 144.0, 6, 144 },
                           Case { 30.0, 33, 30 } })
    {
        SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
        view.setSize (100, 50);
        view.setDisplayRefreshRate (c.displayHz);

        for (int ms = 0; ms < 1000; ms += c.timerMs)
        {
            publishPicture (processor.imageBuilder, 100, 50, juce::Colours::green);
            view.refresh (10.0 + ms * 0.001);
        }

        EXPECT_NEAR (view.getRepaintCount(), c.framesPerSecond, 1) << c.displayHz << " Hz, refreshed every " << c.timerMs << " ms";
    }
}

TEST_F (SpectrogramComponentTest, AWindowMovedToADisplayOfAnotherRateIsPacedAtThatRateWithinASecond)
{
    // The window starts on a 60 Hz display, moves to a 144 Hz one half a second in, and to a
    // 50 Hz one two seconds later. A new picture waits at every refresh, which comes every 5 ms
    // (faster than any of the displays). The view looks the rate up once a second while it
    // refreshes, so one second after each move it repaints once per frame of the new display.
    double displayHz = 60.0;
    int lookUps = 0;

    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
    view.setDisplayRefreshRateLookup ([&] (juce::Rectangle<int>) {
        ++lookUps;
        return displayHz;
    });
    view.setSize (100, 50);

    std::map<int, int> repaintsInSecond; // by whole seconds of the run, from its start
    for (int ms = 0; ms < 4500; ms += 5)
    {
        if (ms == 500)
            displayHz = 144.0;
        if (ms == 2500)
            displayHz = 50.0;

        const auto before = view.getRepaintCount();
        publishPicture (processor.imageBuilder, 100, 50, juce::Colours::green);
        view.refresh (10.0 + ms * 0.001);
        repaintsInSecond[(ms + 500) / 1000] += view.getRepaintCount() - before; // seconds from 0.5 s on
    }

    // Seconds 0.5 to 1.5 and 2.5 to 3.5 hold a look-up each; 1.5 to 2.5 and 3.5 to 4.5 are whole
    // seconds on the new display.
    EXPECT_NEAR (repaintsInSecond[0], 30, 1) << "the first half second, on the 60 Hz display";
    EXPECT_NEAR (repaintsInSecond[2], 144, 2) << "1.5 s to 2.5 s, on the 144 Hz display since 0.5 s";
    EXPECT_NEAR (repaintsInSecond[4], 50, 1) << "3.5 s to 4.5 s, on the 50 Hz display since 2.5 s";
    EXPECT_LE (lookUps, 7) << "looked up once a second (and on resizing), not per frame";
}

TEST_F (SpectrogramComponentTest, RefreshRepaintsOnlyWhereThePictureChanged)
{
    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
    view.setSize (100, 50);

    // The first picture of a size is drawn whole, whatever it says changed.
    publishPicture (processor.imageBuilder, 100, 50, juce::Colours::green, 0, juce::Rectangle<int> (10, 0, 3, 50));
    view.refresh (1.0);
    EXPECT_EQ (view.getLastRepaintArea(), juce::Rectangle<int> (0, 0, 100, 50));

    publishPicture (processor.imageBuilder, 100, 50, juce::Colours::green, 0, juce::Rectangle<int> (10, 0, 3, 50));
    view.refresh (2.0);
    EXPECT_EQ (view.getLastRepaintArea(), juce::Rectangle<int> (10, 0, 3, 50));

    // A picture in which nothing changed is not drawn at all.
    publishPicture (processor.imageBuilder, 100, 50, juce::Colours::green, 0, juce::Rectangle<int>());
    view.refresh (3.0);
    EXPECT_EQ (view.getRepaintCount(), 2);

    // At double resolution the change is mapped onto the view, rounded outwards.
    publishPicture (processor.imageBuilder, 200, 100, juce::Colours::green);
    view.refresh (4.0);
    publishPicture (processor.imageBuilder, 200, 100, juce::Colours::green, 0, juce::Rectangle<int> (21, 0, 4, 100));
    view.refresh (5.0);
    EXPECT_EQ (view.getLastRepaintArea(), juce::Rectangle<int> (10, 0, 3, 50));
}

TEST_F (SpectrogramComponentTest, PaintsThePictureOnlyUnscaledOrScaledToTheView)
{
    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
    view.setSize (80, 40);

    publishPicture (processor.imageBuilder, 80, 40, juce::Colours::green, 16);
    view.refresh (10.0);
    auto snapshot = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (0, 0), juce::Colours::green);
    EXPECT_EQ (snapshot.getPixelAt (79, 39), juce::Colours::green);

    // A double-resolution picture is drawn scaled down to the view.
    publishPicture (processor.imageBuilder, 160, 80, juce::Colours::blue, 16);
    view.refresh (20.0);
    snapshot = view.createComponentSnapshot (view.getLocalBounds());
    for (const auto p : { juce::Point<int> (0, 0), juce::Point<int> (40, 20), juce::Point<int> (79, 39) })
    {
        const auto c = snapshot.getPixelAt (p.x, p.y);
        EXPECT_LE (c.getRed(), 8) << p.toString(); // nothing of the slack beside the picture
        EXPECT_GE (c.getBlue(), 240) << p.toString();
    }
}

TEST_F (SpectrogramComponentTest, ReadoutReadsTheScaleAtThePointerWithTheEndsHeld)
{
    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
    view.setSize (200, 100);
    const auto& scale = processor.imageBuilder.getFrequencyScale();

    struct Case
    {
        float y, position;
    };

    for (const auto& c : { Case { -0.5f, 1.0f }, Case { -30.0f, 1.0f }, Case { 0.0f, 1.0f - 0.5f / 100.0f },
                           Case { 49.5f, 0.5f }, Case { 99.5f, 0.0f }, Case { 400.0f, 0.0f } })
        EXPECT_EQ (view.getReadoutText ({ 10.0f, c.y }), frequencyToReadoutText (scale.positionToFrequency (c.position))) << c.y;
}

TEST_F (SpectrogramComponentTest, MouseGivesReadoutsCrosshairAndShiftClickFreezes)
{
    SpectrogramComponent view (processor, processor.fftProcessor, processor.imageBuilder);
    view.setSize (200, 100);
    juce::StringArray moves, drags;
    view.onMouseMove = [&] (const juce::MouseEvent& e, const juce::String& text) { moves.add (e.position.toString() + " " + text); };
    view.onMouseDrag = [&] (const juce::MouseEvent& e, const juce::String& text) { drags.add (e.position.toString() + " " + text); };

    view.mouseMove (makeMouseEvent (view, { 250.0f, 20.0f }));
    ASSERT_EQ (moves.size(), 1);
    EXPECT_TRUE (moves[0].startsWith ("200, 20 ")) << moves[0]; // x held inside the view
    EXPECT_EQ (view.getMousePosition(), juce::Point<float> (200.0f, 20.0f));

    // A right press or drag gives no readout and no crosshair.
    view.mouseDown (makeMouseEvent (view, { 30.0f, 30.0f }, test::rightButton));
    view.mouseDrag (makeMouseEvent (view, { 35.0f, 30.0f }, test::rightButton, true));
    EXPECT_TRUE (drags.isEmpty());
    EXPECT_FALSE (view.isCrosshairVisible());

    // A left press shows the crosshair and the readout follows the drag.
    view.mouseDown (makeMouseEvent (view, { 30.0f, 30.0f }, test::leftButton));
    EXPECT_TRUE (view.isCrosshairVisible());
    view.mouseDrag (makeMouseEvent (view, { 40.0f, 60.0f }, test::leftButton, true));
    EXPECT_EQ (drags.size(), 2);
    view.mouseMove (makeMouseEvent (view, { 45.0f, 60.0f }, {}, true)); // moves the crosshair, but is no hover
    EXPECT_EQ (moves.size(), 1);

    const auto snapshot = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (5, 60), juce::Colour (0xff808080));
    EXPECT_EQ (snapshot.getPixelAt (45, 5), juce::Colour (0xff808080));
    EXPECT_NE (snapshot.getPixelAt (5, 5), juce::Colour (0xff808080));

    view.mouseUp (makeMouseEvent (view, { 40.0f, 60.0f }, test::leftButton, true));
    EXPECT_FALSE (view.isCrosshairVisible());

    // Shift-click toggles "freeze" as one host gesture, without readout or crosshair.
    test::HostRecorder host (processor);
    view.mouseDown (makeMouseEvent (view, { 30.0f, 30.0f }, test::shiftLeftButton));
    EXPECT_TRUE (processor.apvts.getRawParameterValue ("freeze")->load() >= 0.5f);
    EXPECT_TRUE (host.sawOneCompleteGesture ("freeze"));
    EXPECT_FALSE (view.isCrosshairVisible());
    EXPECT_EQ (drags.size(), 2);

    view.mouseUp (makeMouseEvent (view, { 30.0f, 30.0f }, test::shiftLeftButton));
    view.mouseDown (makeMouseEvent (view, { 30.0f, 30.0f }, test::shiftLeftButton));
    EXPECT_LT (processor.apvts.getRawParameterValue ("freeze")->load(), 0.5f);
}
} // namespace vk::nure
