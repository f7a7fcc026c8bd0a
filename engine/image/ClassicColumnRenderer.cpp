#include "engine/image/ClassicColumnRenderer.h"

#include <cmath>

namespace vk::nure
{
void ClassicColumnRenderer::updateRowMap (const Job& job, int usable, int nyquistBin)
{
    const auto& geometry = job.geometry;
    const auto n = job.frame.fftSize;

    if (mapped.scale == geometry.scale && mapped.scaleType == geometry.scaleType && mapped.rows == geometry.rows
        && mapped.binHz == geometry.binHz && fftSize == n && usableBins == usable)
        return;

    mapped = geometry;
    fftSize = n;
    usableBins = usable;

    const auto rows = geometry.rows;
    lowBin.resize ((size_t) rows);
    highBin.resize ((size_t) rows);
    lowWeight.resize ((size_t) rows);
    highWeight.resize ((size_t) rows);

    const auto& scale = *geometry.scale;
    const auto inverseBinHz = 1.0f / geometry.binHz;
    const auto rowScale = rows > 1 ? 1.0f / geometry.getLastRow() : 0.0f;
    const auto readable = [usable] (int k) { return k >= 0 && k < usable ? k : usable; };

    for (int y = 0; y < rows; ++y)
    {
        const auto f = scale.positionToFrequency (1.0f - (float) y * rowScale, geometry.scaleType);
        auto x = f * inverseBinHz;

        if (! (x >= 0.0f))
            x = 0.0f; // negative or not a number
        x = std::min (x, (float) (nyquistBin + 1));

        const auto k = (int) std::floor (x);
        const auto t = x - (float) k;
        const auto w = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::pi * t));

        // The DC bin never contributes: bin 0 reads as 0 on the lower side.
        lowBin[(size_t) y] = k != 0 ? readable (k) : usable;
        highBin[(size_t) y] = readable (std::min (k + 1, nyquistBin));
        lowWeight[(size_t) y] = 1.0f - w;
        highWeight[(size_t) y] = w;
    }
}

void ClassicColumnRenderer::render (const Job& job)
{
    const auto n = job.frame.fftSize;
    const auto usable = std::min (job.frame.numBins, n / 2 + 1); // never read past the last bin of the frame
    updateRowMap (job, usable, n / 2);

    magnitudes.resize ((size_t) usable + 1);
    std::copy (job.frame.magnitudes, job.frame.magnitudes + usable, magnitudes.begin());
    magnitudes[(size_t) usable] = 0.0f; // what out-of-range reads give

    const auto* mags = magnitudes.data();
    const auto* low = lowBin.data();
    const auto* high = highBin.data();
    const auto* lw = lowWeight.data();
    const auto* hw = highWeight.data();
    const auto& levels = *job.levels;
    auto* dest = job.out;

    for (int y = 0; y < job.geometry.rows; ++y)
    {
        // A missing lower bin reads 0, and adding 0 to the (non-negative) upper part leaves it as it is.
        const auto m = hw[y] * mags[high[y]] + lw[y] * mags[low[y]];
        dest[y] = levels.fromMagnitude (m);
    }
}
} // namespace vk::nure
