/*
 * Derives how many samples each image column covers, the analysis hop and how many frames are
 * merged per column, from speed, mode, FFT size, sample rate and double resolution.
 */
#include "engine/analysis/AnalysisRhythm.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vk::nure
{
int AnalysisRhythm::nearestPowerOfTwo (int m) noexcept
{
    if (m <= 1)
        return 1;

    // The cap keeps the doubling below from overflowing int.
    if (m > (1 << 30))
        return 1 << 30;

    int p = 1;
    while (p < m)
        p <<= 1;

    const auto half = p / 2;
    // m = 3: p = 4, half = 2, 1 < 1 fails, so 4 (a tie goes up). m = 5: p = 8, half = 4, 1 < 3, so
    // 4.
    return (m - half < p - m) ? half : p;
}

AnalysisRhythm AnalysisRhythm::compute (float speed, bool enhanced, int fftSize, double sampleRate, bool hiDPI) noexcept
{
    AnalysisRhythm r;

    if (! std::isfinite (speed))
        speed = 0.0f;

    if (! std::isfinite (sampleRate) || sampleRate < 0.0)
        sampleRate = 0.0;

    auto e = 1.0f - speed * 0.01f;

    if (e < 0.0f)
        e = 0.0f;
    else
    {
        e = std::min (e, 1.0f);
        if (e > 0.0f)
            e = std::exp (3.3999307f * std::log (e));
    }

    // Speed 0 gives 0.05 s per column (2400 samples at 48000 Hz); speed 100 gives 0.0025 s (120
    // samples).
    const auto secondsPerColumn = 0.0475f * e + 0.0025f;
    auto samples = (double) secondsPerColumn * sampleRate;

    if (hiDPI)
        samples *= 0.5;

    r.samplesPerColumn = juce::roundToInt (std::min (samples, (double) (1 << 30)));

    auto hop = r.samplesPerColumn;

    if (enhanced)
    {
        const auto q = hiDPI ? 16 : 8;
        // Starting from at least 1 lets the doubling reach the limit at very low rates.
        auto m = std::max (1, r.samplesPerColumn / q);
        const auto limit = std::max (64, (fftSize - 1) / q);

        // Example: 2400 samples per column, q = 8, fftSize 1024: m = 300, limit = 127, and
        // nearestPowerOfTwo (300) = 256 already meets the limit, so hop = 300 and framesPerColumn
        // = 8.
        while (nearestPowerOfTwo (m) < limit && m < (1 << 29))
            m *= 2;

        hop = std::min (r.samplesPerColumn, m);
    }

    r.hopSize = hop;

    // A hop of 0 (sample rate 0) leaves framesPerColumn at 1.
    if (hop > 0)
        r.framesPerColumn = std::max (1, juce::roundToInt ((float) r.samplesPerColumn / (float) hop));

    return r;
}
} // namespace vk::nure
