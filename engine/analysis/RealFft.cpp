#include "engine/analysis/RealFft.h"

#include "engine/analysis/FftwPlanCache.h"
#include "framework/ThreadRules.h"

#include <fftw3.h>

#include <cstring>

namespace vk::nure
{
void RealFft::FreeWithFftw::operator() (float* memory) const noexcept
{
    fftwf_free (memory);
}

RealFft::Buffer RealFft::allocate (size_t numFloats)
{
    Buffer buffer (fftwf_alloc_real (std::max<size_t> (1, numFloats)));

    if (buffer != nullptr)
        std::memset (buffer.get(), 0, std::max<size_t> (1, numFloats) * sizeof (float));

    return buffer;
}

RealFft::RealFft (int sizeToUse)
    : plan (FftwPlanCache::getForwardPlan (sizeToUse)),
      size (sizeToUse)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
}

void RealFft::forward (float* input, float* output) const noexcept
{
    // The memory of both comes from fftwf_malloc, so it has the alignment the plan
    // was made for; FFTW's r2c transforms keep their input unless told otherwise.
    jassert (plan != nullptr && input != nullptr && output != nullptr && input != output);
    jassert (fftwf_alignment_of (input) == 0 && fftwf_alignment_of (output) == 0);

    if (plan != nullptr)
        fftwf_execute_dft_r2c (plan->get(), input, reinterpret_cast<fftwf_complex*> (output));
}
} // namespace vk::nure
