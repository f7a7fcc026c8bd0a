#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vk::test
{
/** The background the icon pictures are drawn on; icons are drawn in white. */
inline const juce::Colour iconBackground { 0xff202020 };

/** Draws path in white on iconBackground, fitted and centred (aspect kept) into a picture of
    width x height less margin on every side. Software rendering, so the pixels do not depend
    on the platform's renderer. */
inline juce::Image renderIcon (const juce::Path& path, int width, int height, int margin = 0)
{
    juce::Image picture (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (picture);
    g.fillAll (iconBackground);
    g.setColour (juce::Colours::white);
    const auto area = picture.getBounds().reduced (margin).toFloat();
    g.fillPath (path, juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (path.getBounds(), area));
    return picture;
}

/** Whether a pixel of a rendered icon counts as ink (more than half way to white). */
inline bool isInk (const juce::Image& picture, int x, int y)
{
    return picture.getPixelAt (x, y).getBrightness() > 0.5f;
}

/** The connected pieces of a rendered icon: the shapes (ink, 8-connected) with their bounds,
    and the number of background pieces (4-connected, the outside included). A hole that
    filled up, two shapes run together or a shape broken apart changes the counts. */
struct IconRegions
{
    std::vector<juce::Rectangle<int>> shapes;
    int backgroundPieces = 0;
};

inline IconRegions findIconRegions (const juce::Image& picture)
{
    const auto w = picture.getWidth(), h = picture.getHeight();
    std::vector<int> label ((size_t) (w * h), -1);
    IconRegions regions;

    for (int start = 0; start < w * h; ++start)
    {
        if (label[(size_t) start] != -1)
            continue;

        const auto ink = isInk (picture, start % w, start / w);
        const auto id = ink ? (int) regions.shapes.size() : -2 - regions.backgroundPieces;
        juce::Rectangle<int> bounds (start % w, start / w, 1, 1);
        std::vector<int> stack { start };
        label[(size_t) start] = id;

        while (! stack.empty())
        {
            const auto at = stack.back();
            stack.pop_back();
            const auto x = at % w, y = at / w;
            bounds = bounds.getUnion ({ x, y, 1, 1 });

            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const auto nx = x + dx, ny = y + dy;
                    const auto diagonal = dx != 0 && dy != 0;

                    if ((dx == 0 && dy == 0) || (diagonal && ! ink) || nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;

                    const auto next = ny * w + nx;

                    if (label[(size_t) next] == -1 && isInk (picture, nx, ny) == ink)
                    {
                        label[(size_t) next] = id;
                        stack.push_back (next);
                    }
                }
        }

        if (ink)
            regions.shapes.push_back (bounds);
        else
            ++regions.backgroundPieces;
    }

    return regions;
}
} // namespace vk::test
