/*
 * Checks GuiUtils helpers. It tests even-integer scale detection on plain numbers and on a
 * component shown in a desktop window, whose scale combines the global scale factor with its own
 * transform. It also tests the Ctrl+Alt check on modifier keys and on mouse events, and the test
 * for null or empty value trees.
 */
#include "framework/gui/editor/GuiUtils.h"
#include "tests/support/x11/X11TestWindows.h"

#include <gtest/gtest.h>

using namespace vk::pluginCore;
namespace x11 = vk::test::x11;

TEST (GuiUtils, EvenIntegerScaleFactorIsExact)
{
    struct Case
    {
        double scale;
        bool even;
    };

    // Only exact positive even integers count. Values a ten-millionth away from 2, zero and -2 all
    // fail.
    for (const auto c : { Case { 2.0, true }, Case { 4.0, true }, Case { 6.0, true }, Case { 1.0, false },
                          Case { 1.5, false }, Case { 2.5, false }, Case { 3.0, false }, Case { 2.0000001, false },
                          Case { 1.9999999, false }, Case { 0.0, false }, Case { -2.0, false } })
        EXPECT_EQ (GuiUtils::isEvenIntegerScaleFactor (c.scale), c.even) << c.scale;
}

TEST (GuiUtils, EvenScaleOfAComponentCombinesItsTransformWithTheDisplayScale)
{
    ASSERT_TRUE (x11::isAvailable()) << "window tests need an X display";
    // Declared before any window exists, so it counts the X errors of every case.
    x11::ErrorCounter errors; // JUCE's own requests for window-manager atoms fail without one

    struct Case
    {
        float globalScale;
        float componentScale; // a transform on the component, as a host's zoom would set
        bool even;
    };

    // The expected flags match the product of the two scales. Global 2 with component 1.5, and
    // global 1.5 with component 2, both give 3, which is odd.
    for (const auto c : { Case { 1.0f, 1.0f, false }, Case { 2.0f, 1.0f, true }, Case { 3.0f, 1.0f, false },
                          Case { 4.0f, 1.0f, true }, Case { 1.5f, 1.0f, false }, Case { 1.0f, 2.0f, true },
                          Case { 2.0f, 1.5f, false }, Case { 1.5f, 2.0f, false } })
    {
        // Set before the window is made, and reset to 1 after each case so that later cases and
        // tests start unscaled.
        juce::Desktop::getInstance().setGlobalScaleFactor (c.globalScale);
        {
            x11::DesktopWindow window ({ 50, 50, 400, 300 });
            juce::Component content;
            content.setBounds (0, 0, 100, 100);
            content.setTransform (juce::AffineTransform::scale (c.componentScale));
            window.addAndMakeVisible (content);

            EXPECT_EQ (GuiUtils::isOnEvenIntegerScale (content), c.even)
                << "global " << c.globalScale << ", component " << c.componentScale;
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
}

TEST (GuiUtils, CtrlAltNeedsBothKeys)
{
    using MK = juce::ModifierKeys;

    struct Case
    {
        int flags;
        bool ctrlAlt;
    };

    // Extra keys or buttons do not matter. On Linux JUCE's commandModifier is the Ctrl flag, so
    // the last case is Ctrl+Shift without Alt.
    const Case cases[] = {
        { 0, false },
        { MK::ctrlModifier, false },
        { MK::altModifier, false },
        { MK::ctrlModifier | MK::altModifier, true },
        { MK::ctrlModifier | MK::altModifier | MK::shiftModifier | MK::rightButtonModifier, true },
        { MK::commandModifier | MK::shiftModifier, false },
    };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    juce::Component target;

    for (const auto& c : cases)
    {
        const MK keys (c.flags);
        EXPECT_EQ (GuiUtils::isCtrlAltDown (keys), c.ctrlAlt) << c.flags;

        // A made-up single click carrying those modifiers, so the click check sees the same flags
        // as the key check.
        const juce::MouseEvent click (source, {}, keys, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                                      juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        EXPECT_EQ (GuiUtils::isCtrlAltClick (click), c.ctrlAlt) << c.flags;
    }
}

TEST (GuiUtils, NullOrEmptyTrees)
{
    juce::ValueTree withProperty ("T");
    withProperty.setProperty ("p", 1, nullptr);
    juce::ValueTree withChild ("T");
    withChild.appendChild (juce::ValueTree ("C"), nullptr);

    // A null tree and a named tree with no properties or children both count as empty. One
    // property or one child is enough to make a tree non-empty.
    EXPECT_TRUE (GuiUtils::isNullOrEmpty (juce::ValueTree()));
    EXPECT_TRUE (GuiUtils::isNullOrEmpty (juce::ValueTree ("T")));
    EXPECT_FALSE (GuiUtils::isNullOrEmpty (withProperty));
    EXPECT_FALSE (GuiUtils::isNullOrEmpty (withChild));
}
