#pragma once

#include <vector>

namespace vk::nure
{
/** One analysed frequency bin. A new bin is all zeros. */
struct SpectralBin
{
    float magnitude = 0.0f;       ///< linear magnitude; 0 when at or below the floor gain
    float timeOffset = 0.0f;      ///< reassigned time relative to the window centre, in samples (later is positive)
    float frequencyOffset = 0.0f; ///< reassigned frequency relative to the bin centre, in Hz
};

/** One analysis frame: bins 0 (DC) to N/2 (Nyquist) of an N-point transform.

    A frame carries the analysis it was made with, so that a reader never
    interprets frames queued before a size or rate change with the new values.
*/
struct SpectralFrame
{
    std::vector<SpectralBin> bins;
    int fftSize = 0;         ///< N, the transform length
    int windowLength = 0;    ///< L, the analysis window length in samples
    int hopSize = 0;         ///< samples between this frame and the previous one
    double sampleRate = 0.0; ///< rate of the analysed signal in Hz
    bool enhanced = false;   ///< the offsets were computed (mode "Enhanced")

    int getNumBins() const noexcept { return (int) bins.size(); }
};
} // namespace vk::nure
