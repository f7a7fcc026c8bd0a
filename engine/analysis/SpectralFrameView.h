#pragma once

namespace vk::nure
{
/** A spectral frame as the image thread reads it, where it lies (a slot of the
    frame queue, or a SpectralFrame laid out for it): one array per quantity.

    The arrays hold numBins values each. The offsets are null when the frame
    carries none (a Classic frame); they are then 0 for every bin.
*/
struct SpectralFrameView
{
    int numBins = 0;
    int fftSize = 0;         ///< N, the transform length
    int windowLength = 0;    ///< L, the analysis window length in samples
    int hopSize = 0;         ///< samples between this frame and the previous one
    double sampleRate = 0.0; ///< rate of the analysed signal in Hz
    bool enhanced = false;   ///< mode "Enhanced": the offsets were computed

    const float* magnitudes = nullptr;       ///< linear magnitude per bin
    const float* timeOffsets = nullptr;      ///< samples from the window centre, or null
    const float* frequencyOffsets = nullptr; ///< Hz from the bin centre, or null
};
} // namespace vk::nure
