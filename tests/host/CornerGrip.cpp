#include "tests/host/CornerGrip.h"

#include "tests/host/PictureProbe.h"

namespace vk::test::CornerGrip
{
juce::Point<int> pointOnGrip (juce::Rectangle<int> editorOnScreen)
{
    const auto inset = juce::roundToInt (editorOnScreen.getHeight() * 0.015);
    return editorOnScreen.getBottomRight() - juce::Point<int> (inset, inset);
}

bool bringPointerOntoGrip (XTestInput& pointer, juce::Rectangle<int> editorOnScreen, const Grab& grab, const WaitFor& waitFor)
{
    const auto editor = editorOnScreen.withZeroOrigin();

    // The plug-in has done all it had to do about the pointer once its window has stood still
    // for a while after the pointer's last move (a host may let it run only every so often:
    // suil's hosts call it 30 times a second).
    juce::Image lastImage = grab();
    auto lastChangeMs = juce::Time::getMillisecondCounter();
    const auto settled = [&] {
        const auto now = grab();

        if (PictureProbe::countDifferentPixels (lastImage, now, editor) != 0)
        {
            lastImage = now;
            lastChangeMs = juce::Time::getMillisecondCounter();
        }

        return juce::Time::getMillisecondCounter() - lastChangeMs >= 200;
    };
    const auto moveAndSettle = [&] (juce::Point<int> position) {
        pointer.moveTo (position);
        lastChangeMs = juce::Time::getMillisecondCounter();
        waitFor (settled, 3000);
    };

    // The grip shows, grey over the dark picture (no audio plays), while the pointer is over the
    // editor; the editor decides that from where the pointer is when it takes the pointer's
    // arrival, so a pointer that moved on meanwhile can leave it hidden: then again.
    const auto side = juce::roundToInt (editor.getHeight() * 0.05);
    const auto gripShows = [&] {
        const auto image = grab();
        for (int y = editor.getBottom() - side; y < editor.getBottom() && image.isValid(); ++y)
            for (int x = editor.getRight() - side; x < editor.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.12f)
                    return true;
        return false;
    };

    const auto grip = pointOnGrip (editorOnScreen);
    const auto start = editorOnScreen.getCentre();

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // Into the editor, then across to the grip in the steps a hand makes, each taken
        // before the next.
        moveAndSettle (start);

        constexpr int steps = 4;
        for (int step = 1; step <= steps; ++step)
            moveAndSettle (start + (grip - start) * step / steps);

        if (gripShows())
            return true;

        // Out of the editor, to come in again.
        moveAndSettle (editorOnScreen.getTopLeft() - juce::Point<int> (20, 20));
    }

    return false;
}
} // namespace vk::test::CornerGrip
