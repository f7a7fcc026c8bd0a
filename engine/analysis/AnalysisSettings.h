#pragma once

namespace vk::nure
{
/** The analysis request that travels from the audio thread to thread "ana". */
struct AnalysisSettings
{
    int windowLength = 1023; ///< analysis window length L in samples (FFT size - 1)
    int zeroPadding = 0;     ///< 0: N = next power of two >= L; 1: twice that; 2: four times
    int windowType = 2;      ///< 0-7: juce::dsp::WindowingFunction method; 8: Gaussian

    /** Requests are different only when their window lengths differ. */
    bool differsFrom (const AnalysisSettings& other) const noexcept { return windowLength != other.windowLength; }

    /** The transform length for this request. */
    int getFftLength() const noexcept;
};
} // namespace vk::nure
