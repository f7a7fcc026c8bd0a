// What the X server shows in the plug-in's window is what the window paints: its backing image
// is handed to the server in the server's own pixel layout, and an opaque window's image is not
// cleared before it is painted, so nothing but the paint itself may decide any pixel on screen.
#include "editor/view/SpectrogramComponent.h"
#include "processor/Params.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/XServerGrab.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <gtest/gtest.h>

namespace vk::nure
{
namespace
{
using test::setParameter;

/** The first pixel where the two images differ, or an empty text when they are equal. */
juce::String firstDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return "sizes differ: " + a.getBounds().toString() + " and " + b.getBounds().toString();

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return "pixel " + juce::String (x) + "," + juce::String (y) + ": " + a.getPixelAt (x, y).toDisplayString (false)
                       + " and " + b.getPixelAt (x, y).toDisplayString (false);

    return {};
}

/** The window's pixels as the server shows them, once they equal what is expected (the
    server may still be drawing the last repaint); the last grab when they never do. */
juce::Image grabWhenEqual (test::XWindowGrabber& grabber, juce::Component& window, const juce::Image& expected)
{
    juce::Image grabbed;
    test::pumpMessagesUntil ([&] {
        grabbed = grabber.grab ((test::XWindowGrabber::WindowId) (juce::pointer_sized_uint) window.getWindowHandle());
        return firstDifference (grabbed, expected).isEmpty();
    },
                             3000);
    return grabbed;
}

struct ScaleReset
{
    ~ScaleReset() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};
} // namespace

// The whole window with a live picture (then frozen, so that it holds still), in both draw
// modes, at the display's own scale and at twice it with the picture at double resolution
// (each of its pixels one pixel on screen).
TEST (WindowOnScreen, TheServerShowsExactlyWhatTheWindowPaints)
{
    test::XWindowGrabber grabber;
    ASSERT_TRUE (grabber.isConnected());
    const ScaleReset resetScale;

    struct Case
    {
        float drawMode, scale;
    };

    for (const auto c : { Case { 0.0f, 1.0f }, Case { 1.0f, 1.0f }, Case { 1.0f, 2.0f }, Case { 0.0f, 2.0f } })
    {
        SCOPED_TRACE (testing::Message() << (c.drawMode > 0.5f ? "Scroll" : "Static") << ", scale " << c.scale);
        juce::Desktop::getInstance().setGlobalScaleFactor (c.scale);

        auto processor = test::makeOfflineProcessor();
        setParameter (*processor, ParameterIDs::drawMode, c.drawMode);
        setParameter (*processor, ParameterIDs::hiDPI, c.scale > 1.0f ? 1.0f : 0.0f);
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        test::HostAudioThread audio (48000.0, 512);
        audio.add (*processor, 440.0, 0.5f, 0.05f);
        audio.start();

        {
            test::OpenEditor editor (*processor);
            editor->setSize (900, 495); // at twice the scale still inside the test display (or made smaller to fit)
            editor->addToDesktop (0);
            editor->setVisible (true);
            ASSERT_TRUE (test::bringToFront (*editor));
            editor->setTopLeftPosition (8, 8);          // a window in front that moves learns its display's scale
            test::DesktopMouse (*editor).leaveWindow(); // no hover state, no readout

            auto& view = editor->getMainComponent().getSpectrogramContainer().getSpectrogram();
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view.isHiDPI() == (c.scale > 1.0f); }));
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view.getRepaintCount() >= 30; }));

            setParameter (*processor, ParameterIDs::freeze, 1.0f);
            auto repaints = -1;
            ASSERT_TRUE (test::pumpMessagesUntil ([&] {
                const auto held = repaints == view.getRepaintCount();
                repaints = view.getRepaintCount();
                test::pumpMessagesFor (300);
                return held;
            }));

            const auto painted = editor->createComponentSnapshot (editor->getLocalBounds(), true, c.scale);
            ASSERT_EQ (painted.getWidth(), juce::roundToInt ((float) editor->getWidth() * c.scale));
            const auto shown = grabWhenEqual (grabber, *editor, painted);
            EXPECT_EQ (firstDifference (shown, painted), juce::String());

            processor->editorBeingDeleted (editor.editor.get());
        }

        audio.stop();
    }
}

// A window whose component is not opaque is still cleared before each paint: what it leaves
// unpainted shows black, not what was there before. An opaque one shows only what it paints.
TEST (WindowOnScreen, OnlyAWindowThatIsNotOpaqueIsClearedBeforeItIsPainted)
{
    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            g.setColour (colour);
            g.fillRect (hole ? getLocalBounds().removeFromLeft (getWidth() / 2) : getLocalBounds());
        }

        juce::Colour colour { juce::Colours::red };
        bool hole = false;
    };

    test::XWindowGrabber grabber;
    ASSERT_TRUE (grabber.isConnected());

    for (const auto opaque : { true, false })
    {
        SCOPED_TRACE (opaque ? "opaque" : "not opaque");
        Window window;
        window.setOpaque (opaque);
        window.setBounds (10, 10, 120, 80);
        window.addToDesktop (0);
        window.setVisible (true);

        auto expected = juce::Image (juce::Image::RGB, 120, 80, true);
        expected.clear (expected.getBounds(), juce::Colours::red);
        EXPECT_EQ (firstDifference (grabWhenEqual (grabber, window, expected), expected), juce::String());

        // Half the window painted blue over black, and then the window's opacity changes:
        // the picture stays what the paint made.
        window.colour = juce::Colours::blue;
        window.hole = true;
        window.repaint();
        expected.clear (expected.getBounds(), juce::Colours::black);
        expected.clear ({ 0, 0, 60, 80 }, juce::Colours::blue);
        EXPECT_EQ (firstDifference (grabWhenEqual (grabber, window, expected), expected), juce::String());

        window.setOpaque (! opaque);
        window.colour = juce::Colours::green;
        window.repaint();
        expected.clear ({ 0, 0, 60, 80 }, juce::Colours::green);
        EXPECT_EQ (firstDifference (grabWhenEqual (grabber, window, expected), expected), juce::String());
    }
}
} // namespace vk::nure
