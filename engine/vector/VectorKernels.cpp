/*
 * Hands out, at run time, the compiled kernel table for an instruction set, or null where the
 * plain path must run.
 */
#include "engine/vector/VectorKernels.h"

namespace vk::nure
{
const VectorKernels* VectorKernels::find (VectorImplementation implementation) noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    if (CpuFeatures::isAvailable (implementation))
    {
        switch (implementation)
        {
            case VectorImplementation::plain: return nullptr;
            case VectorImplementation::sse2: return &sse2;
            case VectorImplementation::avx2: return &avx2;
            case VectorImplementation::avx512: return &avx512;
        }
    }
#else
    (void) implementation;
#endif
    // Reached off x86-64, and when the processor lacks the set asked for.
    return nullptr;
}
} // namespace vk::nure
