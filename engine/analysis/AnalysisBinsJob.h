#pragma once

namespace vk::nure
{
/** The transforms of one analysis hop and where its bins go: what the bin
    functions of AnalysisKernels and their vector kernels (VectorKernels) read
    and write. The spectra hold bins 0 to numBins - 1 as interleaved, unscaled
    real and imaginary parts (derivativeSpectrum and timeWeightedSpectrum only
    for the reassigned bins). Thread "ana" (or whichever thread runs the job).
*/
struct AnalysisBinsJob
{
    /** Smallest magnitude that gets reassignment offsets. */
    static constexpr float offsetThreshold = 0.000001f;

    const float* spectrum = nullptr;
    const float* derivativeSpectrum = nullptr;
    const float* timeWeightedSpectrum = nullptr;
    int fftSize = 0;         ///< N; the frame has N / 2 + 1 bins
    float floorGain = 0.0f;  ///< bins at or below it get magnitude 0
    float sampleRate = 0.0f; ///< for the frequency offsets in Hz
    float* magnitudes = nullptr;
    float* timeOffsets = nullptr;      ///< reassigned bins only
    float* frequencyOffsets = nullptr; ///< reassigned bins only
};
} // namespace vk::nure
