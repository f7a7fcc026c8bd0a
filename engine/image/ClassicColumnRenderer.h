#pragma once

#include "engine/analysis/SpectralFrameView.h"
#include "engine/image/LevelCodeTable.h"
#include "engine/image/PictureGeometry.h"

#include <vector>

namespace vk::nure
{
/** Mode "Classic": one image column per frame, each row reading the two bins
    around its frequency with a raised-cosine weight.

    For row y of a ring h rows high: f = the scale's frequency at position
    1 - y / (h - 1); x = f / binHz, k = floor (x), t = x - k, w = (1 - cos (pi t)) / 2;
    m = w x |bin k + 1| + (1 - w) x |bin k|, where bin 0 (DC) never contributes
    and bins past the frame read 0; the row gets the code of m.

    Which bins a row reads, and their weights, depend only on the scale, the
    height, the FFT length and the rate, so they are computed once per change
    of those, not per frame. The thread that owns the renderer ("ima") only.
*/
class ClassicColumnRenderer
{
public:
    struct Job
    {
        SpectralFrameView frame;
        PictureGeometry geometry; ///< rows 0 .. geometry.rows - 1 are written
        const LevelCodeTable* levels = nullptr;
        LevelCodeTable::Code* out = nullptr;
    };

    void render (const Job& job);

private:
    void updateRowMap (const Job& job, int usableBins, int nyquistBin);

    // What the row map was made for: of the geometry its scale, type, rows and bin width.
    PictureGeometry mapped;
    int fftSize = -1, usableBins = -1;
    std::vector<int> lowBin, highBin; // usableBins stands for "reads 0"
    std::vector<float> lowWeight, highWeight;
    std::vector<float> magnitudes; // the frame's magnitudes and a trailing 0
};
} // namespace vk::nure
