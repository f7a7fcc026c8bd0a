#include "tests/host/PictureProbe.h"

#include "engine/analysis/FrequencyScale.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace vk::test::PictureProbe
{
namespace
{
float brightness (juce::Colour c)
{
    return ((float) c.getRed() + (float) c.getGreen() + (float) c.getBlue()) / (3.0f * 255.0f);
}
} // namespace

juce::Rectangle<int> spectrogramArea (int editorWidth, int editorHeight)
{
    const auto sideBarWidth = juce::jmax (15, (int) ((float) editorWidth * 0.05f));
    return { sideBarWidth, 0, editorWidth - sideBarWidth, editorHeight };
}

int expectedRow (double hz, double sampleRate, int pictureHeight)
{
    vk::nure::FrequencyScale scale;
    scale.setRange (0.0f, (float) (sampleRate * 0.5));
    scale.setScaleType (vk::nure::FrequencyScale::logarithmic);
    const auto position = scale.frequencyToPosition ((float) hz);
    return juce::roundToInt ((float) (pictureHeight - 1) * (1.0f - position));
}

bool LineSearch::found (int minimumColumns) const
{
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

    const auto best = std::max_element (means.begin(), means.end());
    result.row = (int) std::distance (means.begin(), best);
    result.rowMean = *best;

    auto sorted = means;
    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
    result.medianRowMean = sorted[sorted.size() / 2];

    // A column is lit when the line outshines the picture 20 rows above and below it there.
    for (int x = 0; x < area.getWidth(); ++x)
    {
        float line = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            if (juce::isPositiveAndBelow (result.row + dy, area.getHeight()))
                line = juce::jmax (line, brightness (bitmap.getPixelColour (area.getX() + x, area.getY() + result.row + dy)));

        float around = 0.0f;
        for (int dy : { -20, 20 })
            if (juce::isPositiveAndBelow (result.row + dy, area.getHeight()))
                around = juce::jmax (around, brightness (bitmap.getPixelColour (area.getX() + x, area.getY() + result.row + dy)));

        if (line > 0.3f && line > around + 0.2f)
            ++result.litColumns;
    }

    return result;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return -1;

    area = area.getIntersection (a.getBounds());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                ++count;

    return count;
}

juce::Rectangle<int> changedColumns (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    if (! before.isValid() || ! after.isValid() || before.getBounds() != after.getBounds())
        return {};

    area = area.getIntersection (before.getBounds());
    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
    int first = -1, last = -1;

    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }

    return first < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (first, area.getY(), last - first + 1, area.getHeight());
}

juce::String save (const juce::Image& grab, const juce::String& name, bool failed)
{
    const auto* folderVariable = std::getenv ("NURE_TEST_GRAB_FOLDER");
    auto folder = folderVariable != nullptr && *folderVariable != 0 ? juce::File (folderVariable) : juce::File();

    if (folder == juce::File())
    {
        if (! failed)
            return {};
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    if (! grab.isValid() || ! folder.createDirectory())
        return {};

    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (grab, out))
        return {};
    return file.getFullPathName();
}
} // namespace vk::test::PictureProbe
