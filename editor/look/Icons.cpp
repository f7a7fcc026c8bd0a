#include "editor/look/Icons.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace vk::nure
{
namespace
{
// Every icon is drawn on a canvas whose larger side is 100 units, so that one stroke weight
// gives the whole set the same visual weight once each icon is fitted into its button.
constexpr float stroke = 9.0f;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr float pi = juce::MathConstants<float>::pi;

using Point = juce::Point<float>;

/** Adds a closed polygon; the winding follows the order of the points. */
void addPolygon (juce::Path& path, std::initializer_list<Point> points)
{
    auto first = true;

    for (auto p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);

        first = false;
    }

    path.closeSubPath();
}

/** Adds a rounded rectangle, clockwise on screen, or anticlockwise when it is to cut a hole
    into a clockwise outline (the paths use the non-zero winding rule). */
void addRoundedBox (juce::Path& path, juce::Rectangle<float> r, float radius, bool clockwise)
{
    radius = juce::jmin (radius, r.getWidth() * 0.5f, r.getHeight() * 0.5f);

    // Corner centres clockwise from the top right; arc angles run clockwise from 12 o'clock.
    const std::array<Point, 4> centres { Point { r.getRight() - radius, r.getY() + radius },
                                         Point { r.getRight() - radius, r.getBottom() - radius },
                                         Point { r.getX() + radius, r.getBottom() - radius },
                                         Point { r.getX() + radius, r.getY() + radius } };

    for (int i = 0; i < 4; ++i)
    {
        const auto corner = clockwise ? i : 3 - i;
        const auto from = (float) corner * halfPi, to = from + halfPi;
        const auto c = centres[(size_t) corner];
        path.addCentredArc (c.x, c.y, radius, radius, 0.0f, clockwise ? from : to, clockwise ? to : from, i == 0);
    }

    path.closeSubPath();
}

void addCircle (juce::Path& path, Point centre, float radius, bool clockwise)
{
    const auto twoPi = juce::MathConstants<float>::twoPi;
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, clockwise ? 0.0f : twoPi, clockwise ? twoPi : 0.0f,
                        true);
    path.closeSubPath();
}

/** A frame of the given weight around r: the outer rounded box and a reversed inner one. */
void addRoundedFrame (juce::Path& path, juce::Rectangle<float> r, float radius, float weight)
{
    addRoundedBox (path, r, radius, true);
    addRoundedBox (path, r.reduced (weight), juce::jmax (1.0f, radius - weight), false);
}

/** The four brackets of the full-view icons: the top-left one is given, the others are it
    turned by quarter turns about the centre of the 100-unit square. */
juce::Path fourBrackets (std::initializer_list<Point> topLeftBracket)
{
    juce::Path bracket;
    addPolygon (bracket, topLeftBracket);
    bracket = bracket.createPathWithRoundedCorners (1.5f);

    juce::Path icon;
    for (int quarter = 0; quarter < 4; ++quarter)
        icon.addPath (bracket, juce::AffineTransform::rotation ((float) quarter * halfPi, 50.0f, 50.0f));

    return icon;
}
} // namespace

juce::Path createSnowflakeIcon()
{
    // Six arms around the origin. The outline is traced once around the whole flake: for each
    // arm, out along its lower edge (with the lower side branch), across the tip and back along
    // its upper edge; neighbouring arms' edges meet on the bisector between them.
    constexpr float h = 4.0f;         // half the arm weight
    constexpr float tip = 50.0f;      // arm length
    constexpr float branchAt = 25.0f; // where the side branches leave the arm
    constexpr float branchLength = 15.0f;
    const auto angle = pi / 3.0f; // between arms, and between an arm and its branches
    const auto cosA = std::cos (angle), sinA = std::sin (angle);

    // Along the branch: d = (cosA, -sinA); across it: n = (sinA, cosA). The branch's edges meet
    // the arm's lower edge (y = -h) at these distances along d.
    const auto tBack = h * (1.0f - cosA) / sinA;
    const auto tFront = h * (1.0f + cosA) / sinA;
    const Point d { cosA, -sinA }, n { sinA, cosA }, base { branchAt, 0.0f };

    const auto backFoot = base + d * tBack - n * h;
    const auto backEnd = base + d * branchLength - n * h;
    const auto frontEnd = base + d * branchLength + n * h;
    const auto frontFoot = base + d * tFront + n * h;

    const auto mirrored = [] (Point p) { return Point { p.x, -p.y }; };

    // One arm along +x, from the inner corner below it to the tip and back above it; the inner
    // corner above it is the first point of the next arm.
    const std::array<Point, 11> arm { Point { std::sqrt (3.0f) * h, -h },
                                      backFoot,
                                      backEnd,
                                      frontEnd,
                                      frontFoot,
                                      Point { tip, -h },
                                      Point { tip, h },
                                      mirrored (frontFoot),
                                      mirrored (frontEnd),
                                      mirrored (backEnd),
                                      mirrored (backFoot) };

    juce::Path outline;
    auto first = true;

    for (int k = 0; k < 6; ++k)
    {
        // Arms start straight up and follow every sixth of a turn.
        const auto turn = juce::AffineTransform::rotation (-halfPi + (float) k * angle);

        for (const auto& point : arm)
        {
            const auto p = point.transformedBy (turn);

            if (first)
                outline.startNewSubPath (p);
            else
                outline.lineTo (p);

            first = false;
        }
    }

    outline.closeSubPath();
    return outline.createPathWithRoundedCorners (1.0f);
}

juce::Path createPictureIcon()
{
    const juce::Rectangle<float> frame { 0.0f, 0.0f, 100.0f, 80.0f };

    juce::Path icon;
    addRoundedFrame (icon, frame, 12.0f, stroke);

    // Two peaks standing on the frame's bottom edge; their feet reach into the frame so that
    // the landscape and the frame read as one.
    juce::Path mountains;
    addPolygon (mountains, { { 5.0f, 76.0f }, { 5.0f, 68.0f }, { 35.0f, 37.0f }, { 53.0f, 56.0f }, { 65.0f, 44.0f }, { 96.0f, 76.0f } });
    icon.addPath (mountains.createPathWithRoundedCorners (3.0f));

    addCircle (icon, { 70.0f, 26.0f }, 8.0f, true);
    return icon;
}

juce::Path createExpandIcon()
{
    constexpr float arm = 36.0f;
    return fourBrackets ({ { 0.0f, 0.0f }, { arm, 0.0f }, { arm, stroke }, { stroke, stroke }, { stroke, arm }, { 0.0f, arm } });
}

juce::Path createCollapseIcon()
{
    // The expand brackets turned half a turn in their own corner of the square, so the corner
    // of each L sits towards the middle; the arms still reach the square's edges, so both icons
    // fill a button alike.
    constexpr float arm = 36.0f;
    return fourBrackets ({ { arm - stroke, 0.0f }, { arm, 0.0f }, { arm, arm }, { 0.0f, arm }, { 0.0f, arm - stroke }, { arm - stroke, arm - stroke } });
}

juce::Path createPanelIcon()
{
    const juce::Rectangle<float> frame { 0.0f, 0.0f, 100.0f, 80.0f };

    juce::Path icon;
    addRoundedFrame (icon, frame, 12.0f, stroke);

    // The open panel: a bar along the left, apart from the frame by a narrow gap.
    constexpr float gap = 6.0f;
    const auto inner = frame.reduced (stroke + gap);
    addRoundedBox (icon, inner.withWidth (20.0f), 3.0f, true);
    return icon;
}

juce::Path createMenuIcon()
{
    constexpr float barHeight = 10.0f, pitch = 30.0f;

    juce::Path icon;
    for (int i = 0; i < 3; ++i)
        addRoundedBox (icon, { 0.0f, (float) i * pitch, 100.0f, barHeight }, barHeight * 0.5f, true);

    return icon;
}

juce::Path createRulerIcon()
{
    const juce::Rectangle<float> frame { 0.0f, 0.0f, 48.0f, 100.0f };

    juce::Path icon;
    addRoundedFrame (icon, frame, 10.0f, stroke);

    // Ticks hang off the inside of the right edge, long and short in turn. They overlap the
    // frame, which the non-zero rule fills once.
    constexpr int numTicks = 5;
    constexpr float tickWeight = 7.0f, longTick = 20.0f, shortTick = 11.0f;
    const auto innerTop = frame.getY() + stroke, innerHeight = frame.getHeight() - 2.0f * stroke;
    const auto edge = frame.getRight() - stroke;

    for (int i = 0; i < numTicks; ++i)
    {
        const auto centreY = innerTop + innerHeight * (float) (i + 1) / (float) (numTicks + 1);
        const auto length = (i % 2 == 0) ? longTick : shortTick;
        addRoundedBox (icon, { edge - length, centreY - tickWeight * 0.5f, length + 1.0f, tickWeight }, 1.5f, true);
    }

    return icon;
}

juce::Path createWordMarkIcon()
{
    // Geometric capitals 100 units high with one stem weight, traced clockwise; the counter of
    // the R runs the other way so that it stays open.
    constexpr float s = 16.0f, h = 100.0f, gap = 14.0f;
    juce::Path icon;
    float x = 0.0f;

    const auto polygon = [&icon, &x] (std::initializer_list<Point> points) {
        juce::Path letter;
        addPolygon (letter, points);
        icon.addPath (letter, juce::AffineTransform::translation (x, 0.0f));
    };

    {
        // N: two stems and a diagonal band whose horizontal width gives it the stem's weight.
        constexpr float w = 70.0f, band = 18.0f;
        const auto rightFoot = h * (w - s - band) / (w - band); // band's upper edge meets the right stem
        const auto leftFoot = h * s / (w - band);               // band's lower edge meets the left stem
        polygon ({ { 0.0f, 0.0f }, { band, 0.0f }, { w - s, rightFoot }, { w - s, 0.0f }, { w, 0.0f }, { w, h }, { w - band, h }, { s, leftFoot }, { s, h }, { 0.0f, h } });
        x += w + gap;
    }

    {
        // U: two stems joined by a half ring.
        constexpr float w = 68.0f, outer = w * 0.5f, inner = outer - s, bend = h - outer;
        juce::Path letter;
        letter.startNewSubPath (0.0f, 0.0f);
        letter.lineTo (s, 0.0f);
        letter.lineTo (s, bend);
        letter.addCentredArc (outer, bend, inner, inner, 0.0f, 3.0f * halfPi, halfPi, false);
        letter.lineTo (w - s, 0.0f);
        letter.lineTo (w, 0.0f);
        letter.lineTo (w, bend);
        letter.addCentredArc (outer, bend, outer, outer, 0.0f, halfPi, 3.0f * halfPi, false);
        letter.closeSubPath();
        icon.addPath (letter, juce::AffineTransform::translation (x, 0.0f));
        x += w + gap;
    }

    {
        // R: a stem, a bowl over the upper part and a leg from the bowl's foot to the bottom right.
        constexpr float w = 66.0f, bowl = 58.0f, radius = bowl * 0.5f, bowlX = w - radius;
        juce::Path letter;
        letter.startNewSubPath (0.0f, 0.0f);
        letter.lineTo (bowlX, 0.0f);
        letter.addCentredArc (bowlX, radius, radius, radius, 0.0f, 0.0f, pi, false);
        letter.lineTo (w, h);
        letter.lineTo (w - (bowlX - s), h);
        letter.lineTo (s, bowl);
        letter.lineTo (s, h);
        letter.lineTo (0.0f, h);
        letter.closeSubPath();

        letter.startNewSubPath (s, s);
        letter.lineTo (s, bowl - s);
        letter.lineTo (bowlX, bowl - s);
        letter.addCentredArc (bowlX, radius, radius - s, radius - s, 0.0f, pi, 0.0f, false);
        letter.closeSubPath();
        icon.addPath (letter, juce::AffineTransform::translation (x, 0.0f));
        x += w + gap;
    }

    {
        // E: a stem with three arms, the middle one a little shorter.
        constexpr float w = 56.0f, middle = 50.0f, midTop = (h - s) * 0.5f;
        polygon ({ { 0.0f, 0.0f }, { w, 0.0f }, { w, s }, { s, s }, { s, midTop }, { middle, midTop }, { middle, midTop + s }, { s, midTop + s }, { s, h - s }, { w, h - s }, { w, h }, { 0.0f, h } });
    }

    return icon;
}
} // namespace vk::nure
