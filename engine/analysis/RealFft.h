#pragma once

#include "engine/analysis/FftwPlanCache.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vk::nure
{
/** A real forward FFT of one size, run by FFTW: out of place, on buffers
    aligned for FFTW's SIMD code, computing only the non-negative frequencies.

    The plan comes from FftwPlanCache, so making a RealFft of a size that was
    used before in this process costs nothing (the first one plans every size
    of the analysis: a few milliseconds; never make one on the audio thread).
    Where the cache measures a faster plan in the background, the transforms
    use it as soon as it is there.
*/
class RealFft
{
public:
    /** Releases memory from allocate(). */
    struct FreeWithFftw
    {
        void operator() (float* memory) const noexcept;
    };

    /** Memory from allocate(). */
    using Buffer = std::unique_ptr<float[], FreeWithFftw>;

    /** Any thread: numFloats zeroed floats aligned for FFTW's SIMD code (null
        when the memory is not available). */
    static Buffer allocate (size_t numFloats);

    /** An engine that does nothing (size 0). */
    RealFft() = default;

    /** Not the audio thread. size: a power of two from 2 to FftwPlanCache::maximumSize;
        otherwise, or when FFTW cannot plan it, the engine is not valid. */
    explicit RealFft (int size);

    bool isValid() const noexcept { return plan != nullptr; }
    int getSize() const noexcept { return plan != nullptr ? size : 0; }

    /** The thread that uses this engine (transforms may run on several threads
        at once, each with its own buffers). input: getSize() floats; output:
        getSize() + 2 floats, receiving bins 0 to getSize() / 2 as interleaved
        real and imaginary parts, unscaled. Both from allocate(), and never the
        same memory. The input is left unchanged. */
    void forward (float* input, float* output) const noexcept;

private:
    const FftwPlanCache::Plan* plan = nullptr;
    int size = 0;
};
} // namespace vk::nure
