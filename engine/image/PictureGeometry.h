#pragma once

#include "engine/image/FrequencyScale.h"

#include <memory>

namespace vk::nure
{
/** Where a frame's values land in the picture: the frequency scale and its type
    (rows to frequencies and back), the centre frequency of every bin and the
    width of a bin, the shown range, and the picture's height in rows (row 0 at
    the top, the highest shown frequency).

    The image builder makes one per frame, for the analysis values the frame
    was made with, and hands it to the column renderer (mode "Classic") or the
    reassigned placement (mode "Enhanced"), which passes it on to its row steps
    and fills the vector code's flat block from it. Thread "ima".
*/
struct PictureGeometry
{
    std::shared_ptr<const FrequencyScale::State> scale;
    int scaleType = 0;                 ///< FrequencyScale::linear or FrequencyScale::logarithmic
    const float* binCentres = nullptr; ///< centre frequency of every bin, Hz (j x rate / N)
    float binHz = 0.0f;                ///< rate / N
    float lowHz = 0.0f, highHz = 0.0f; ///< the shown range
    int rows = 0;                      ///< the ring's height h

    /** h - 1: positions 0 .. 1 run from this row up to row 0. */
    float getLastRow() const noexcept { return (float) (rows - 1); }

    /** The scale's table for the scale type; null for another type or without a scale. */
    const float* getTable() const noexcept;

    /** True when positions can be read from that table by interpolation: there is
        one, of at least two points, over a range that is not empty. */
    bool hasUsableTable() const noexcept;
};
} // namespace vk::nure
