/*
 * Works out, from an editor's size alone, where the editor, its spectrogram, its settings button,
 * its panel fields and a tone's row should lie, and reads grabs of the host window to check them.
 * Placement checks scan single columns for exact colours. The line search averages the brightness
 * of each row. The comparisons count or locate pixels that differ between two grabs of one size.
 * Every function is free and stateless; save also reads an environment variable and writes a file.
 */
#include "tests/host/PictureProbe.h"

#include "engine/image/FrequencyScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace vk::test::PictureProbe
{
namespace
{
// Mean of the red, green and blue levels scaled to 0..1, with alpha ignored: white gives 1, and
// (51, 51, 51) gives 0.2.
float brightness (juce::Colour c)
{
    return ((float) c.getRed() + (float) c.getGreen() + (float) c.getBlue()) / (3.0f * 255.0f);
}

// The editor's rules: the design aspect ratio, at least 100 x 100, the display less 90 rows.
constexpr double editorRatio = 1.818;
constexpr int editorMinimum = 100;
constexpr int displayHeightMargin = 90;
// Both colours are matched exactly, alpha included, against the grab's pixels by
// countColumnPixels.
const juce::Colour sideBarColour (0xff232323);
const juce::Colour windowBackground (0xff151515);

// Rounded to the nearest pixel, so a width of 1050 gives 1050 / 1.818 = 577.56, which becomes 578.
int heightForWidth (int width)
{
    return juce::roundToInt ((double) width / editorRatio);
}

// Counts the rows in [fromY, toY) of column x whose pixel equals colour when equal is true, or
// differs from it when false; an empty range counts 0.
int countColumnPixels (const juce::Image& grab, int x, int fromY, int toY, juce::Colour colour, bool equal)
{
    int count = 0;
    for (int y = fromY; y < toY; ++y)
        if ((grab.getPixelAt (x, y) == colour) == equal)
            ++count;
    return count;
}
} // namespace

juce::Rectangle<int> fittedEditor (int windowWidth, int windowHeight, juce::Rectangle<int> screen)
{
    // The width shrinks until the height fits both the window and the screen less its margin: a
    // 1000 x 300 window on a 1920 x 1080 screen ends at 546 x 300, since 547 would round to 301
    // rows.
    const auto maxHeight = juce::jmin (windowHeight, screen.getHeight() - displayHeightMargin);
    auto w = juce::jmin (windowWidth, screen.getWidth());

    while (w > editorMinimum && heightForWidth (w) > maxHeight)
        --w;

    // If the first loop stopped at width 100 (55 rows), this grows it to 181, the narrowest width
    // whose rounded height reaches 100.
    while (heightForWidth (w) < editorMinimum)
        ++w;

    return { w, heightForWidth (w) };
}

std::string checkEditorPlacement (const juce::Image& grab, juce::Rectangle<int> editor)
{
    if (! grab.isValid())
        return "no grab";

    // Each problem is appended with a trailing "; ", so the result is empty only when every check
    // passes.
    std::ostringstream problems;
    const auto w = grab.getWidth(), h = grab.getHeight();

    if (editor.getWidth() > w || editor.getHeight() > h)
        problems << "the window (" << w << "x" << h << ") is smaller than the editor (" << editor.getWidth() << "x"
                 << editor.getHeight() << "); ";

    // Clamped to the grab, so the column scans below stay inside it even after a size problem has
    // been reported.
    const auto eh = juce::jmin (editor.getHeight(), h), ew = juce::jmin (editor.getWidth(), w);

    // The side bar's left edge runs from the top to the editor's bottom, and no further.
    if (const auto sideBar = countColumnPixels (grab, 1, 0, eh, sideBarColour, true); sideBar < eh * 95 / 100)
        problems << "side bar on " << sideBar << " of the editor's " << eh << " rows; ";

    // Below the editor no row may differ, while the side bar check above allows 5 % misses: with
    // eh = 578 it needs 549 rows (integer division).
    if (const auto notBackground = countColumnPixels (grab, 1, eh, h, windowBackground, false); notBackground > 0)
        problems << notBackground << " rows below the editor's bottom (" << eh << ") are not window background; ";

    // The picture reaches the editor's right edge, and the background begins there.
    if (const auto picture = countColumnPixels (grab, ew - 1, 0, eh, windowBackground, false); picture < eh * 9 / 10)
        problems << "the editor's right column " << ew - 1 << " is window background on " << eh - picture << " rows; ";

    // Checks the first column right of the editor and the grab's last column; when the grab is no
    // wider than the editor, both fall outside [ew, w) and are skipped.
    for (const auto x : { ew, w - 1 })
        if (x >= ew && x < w)
            if (const auto notBackground = countColumnPixels (grab, x, 0, h, windowBackground, false); notBackground > 0)
                problems << "column " << x << " right of the editor is not window background on " << notBackground << " rows; ";

    return problems.str();
}

juce::Rectangle<int> spectrogramArea (int editorWidth, int editorHeight)
{
    // Side bar width: 1050 gives 52 (52.5 truncated), and anything below 300 gives the floor of
    // 15, so a 1050 x 578 editor's area is (52, 0, 998, 578).
    const auto sideBarWidth = juce::jmax (15, (int) ((float) editorWidth * 0.05f));
    return { sideBarWidth, 0, editorWidth - sideBarWidth, editorHeight };
}

juce::Point<int> settingsButtonCentre (int editorWidth)
{
    // The side bar's first slot: a bar-wide square below the top margin, less the side margins
    // on every side (icon s = the larger of 15, or the width when narrower, and 4/6 of the
    // width; margins (w - s) / 2 at the sides, s / 7 at the top).
    const auto w = juce::jmax (15, (int) ((float) editorWidth * 0.05f));
    // For width 1050: w = 52, s = max(15, 34) = 34, mx = 9 and top = 4, so the square (0, 4, 52,
    // 52) shrinks to (9, 13, 34, 34), whose centre is (26, 30).
    const auto s = juce::jmax (juce::jmin (w, 15), (4 * w) / 6);
    const auto mx = (w - s) / 2, top = s / 7;
    return juce::Rectangle<int> (0, top, w, w).reduced (mx).getCentre();
}

juce::Rectangle<int> settingsFieldArea (int editorWidth, int editorHeight, juce::Rectangle<int> designRect)
{
    // The panel lies right of the side bar, 23 % of the editor's width wide and as high as the
    // editor; its children are placed on a 402 x 1000 grid (positions rounded down, sizes to
    // the nearest pixel).
    const auto panelX = juce::jmax (15, (int) ((float) editorWidth * 0.05f));
    // The width is truncated to whole pixels before scaling.
    const auto panelWidth = (float) (int) ((float) editorWidth * 0.23f);
    const auto panelHeight = (float) editorHeight;
    const auto across = 1.0f / 402.0f, down = 0.001f;
    // For a 1050 x 578 editor and the design rectangle (100, 100, 100, 50): the panel starts at x
    // 52 and is 241 wide, giving (52 + floor(59.95), floor(57.8), round(59.95), round(28.9)) =
    // (111, 57, 60, 29).
    return { panelX + (int) std::floor ((float) designRect.getX() * across * panelWidth),
             (int) std::floor ((float) designRect.getY() * down * panelHeight),
             juce::roundToInt ((float) designRect.getWidth() * across * panelWidth),
             juce::roundToInt ((float) designRect.getHeight() * down * panelHeight) };
}

int expectedRow (double hz, double sampleRate, int pictureHeight)
{
    // The range ends at half the sample rate, so 48 kHz gives 24 kHz.
    return expectedRowForRange (hz, sampleRate * 0.5, pictureHeight);
}

int expectedRowForRange (double hz, double topHz, int pictureHeight)
{
    vk::nure::FrequencyScale scale;
    scale.setRange (0.0f, (float) topHz);
    scale.setScaleType (vk::nure::FrequencyScale::logarithmic);
    const auto position = scale.frequencyToPosition ((float) hz);
    // Position 1 lands on row 0 and position 0 on the last row; 0.25 in a 578-row picture gives
    // round(577 * 0.75) = 433.
    return juce::roundToInt ((float) (pictureHeight - 1) * (1.0f - position));
}

bool LineSearch::found (int minimumColumns) const
{
    // The 0.01 margin keeps a blank picture, whose mean and median are both 0, from passing; with
    // a median of 0.1, the row needs a mean above 0.21.
    return row >= 0 && litColumns >= minimumColumns && rowMean > 2.0f * medianRowMean + 0.01f;
}

std::string LineSearch::describe() const
{
    std::ostringstream s;
    s << "brightest row " << row << " (mean " << rowMean << ", median row " << medianRowMean << ", lit columns "
      << litColumns << ")";
    return s.str();
}

LineSearch findBrightestRow (const juce::Image& grab, juce::Rectangle<int> area)
{
    LineSearch result;
    // Clipped to the grab; if nothing is left, the default result is returned, and its row of -1
    // fails found.
    area = area.getIntersection (grab.getBounds());
    if (area.isEmpty())
        return result;

    const juce::Image::BitmapData bitmap (grab, juce::Image::BitmapData::readOnly);
    std::vector<float> means ((size_t) area.getHeight(), 0.0f);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        float sum = 0.0f;
        for (int x = 0; x < area.getWidth(); ++x)
            sum += brightness (bitmap.getPixelColour (area.getX() + x, area.getY() + y));
        means[(size_t) y] = sum / (float) area.getWidth();
    }

    // max_element returns the first of equal maxima, so a tie goes to the topmost row.
    const auto best = std::max_element (means.begin(), means.end());
    result.row = (int) std::distance (means.begin(), best);
    result.rowMean = *best;

    auto sorted = means;
    // Works on a copy so that means stays in row order; for an even count, this takes the upper of
    // the two middle values.
    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
    result.medianRowMean = sorted[sorted.size() / 2];

    // A column is lit when the line outshines the picture 20 rows above and below it there.
    for (int x = 0; x < area.getWidth(); ++x)
    {
        // Takes the brightest of the row and its two neighbours, so a line drawn one row off still
        // counts.
        float line = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            if (juce::isPositiveAndBelow (result.row + dy, area.getHeight()))
                line = juce::jmax (line, brightness (bitmap.getPixelColour (area.getX() + x, area.getY() + result.row + dy)));

        // A row 20 away that falls outside the area is skipped; with both outside, around stays 0.
        float around = 0.0f;
        for (int dy : { -20, 20 })
            if (juce::isPositiveAndBelow (result.row + dy, area.getHeight()))
                around = juce::jmax (around, brightness (bitmap.getPixelColour (area.getX() + x, area.getY() + result.row + dy)));

        // Needs both a fixed level and a margin: a line of 0.6 with 0.35 around counts, 0.6 with
        // 0.45 does not, and nothing at or below 0.3 ever counts.
        if (line > 0.3f && line > around + 0.2f)
            ++result.litColumns;
    }

    return result;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance)
{
    // Invalid grabs, or grabs of different sizes, give -1, which callers must tell apart from 0.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return -1;

    area = area.getIntersection (a.getBounds());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);
            // Alpha is not compared; a pixel counts when any channel differs by more than
            // tolerance, so the default of 0 counts any change.
            if (std::abs (ca.getRed() - cb.getRed()) > tolerance || std::abs (ca.getGreen() - cb.getGreen()) > tolerance
                || std::abs (ca.getBlue() - cb.getBlue()) > tolerance)
                ++count;
        }

    return count;
}

juce::Rectangle<int> changedColumns (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    if (! before.isValid() || ! after.isValid() || before.getBounds() != after.getBounds())
        return {};

    // Clipped to the image, so the returned rectangle takes its y and height from the clipped
    // area.
    area = area.getIntersection (before.getBounds());
    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
    int first = -1, last = -1;

    // Scans column by column and leaves each column at its first differing pixel; differences only
    // in columns 10 and 14 give (10, y, 5, h).
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }

    // Invalid grabs, or grabs of different sizes, also give an empty rectangle, the same as no
    // change.
    return first < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (first, area.getY(), last - first + 1, area.getHeight());
}

juce::String save (const juce::Image& grab, const juce::String& name, bool failed)
{
    const auto* folderVariable = std::getenv ("NURE_TEST_GRAB_FOLDER");
    // An unset or empty variable leaves folder as the default File, which is checked next.
    auto folder = folderVariable != nullptr && *folderVariable != 0 ? juce::File (folderVariable) : juce::File();

    if (folder == juce::File())
    {
        // Without the variable, only failed grabs are written, and they go to the temporary
        // folder.
        if (! failed)
            return {};
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    if (! grab.isValid() || ! folder.createDirectory())
        return {};

    auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an earlier grab of the same name is removed
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (grab, out))
        return {};
    return file.getFullPathName();
}
} // namespace vk::test::PictureProbe
