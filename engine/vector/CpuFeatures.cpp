#include "engine/vector/CpuFeatures.h"

#include <initializer_list>

namespace vk::nure
{
namespace
{
struct Features
{
    bool sse2 = false, avx2 = false, avx512 = false, prefetchForWriting = false;
};

const Features& getFeatures() noexcept
{
    static const Features features = [] {
        Features f;
#if defined(__x86_64__) || defined(_M_X64)
        // SSE2 is part of x86-64; the wider kernels also fuse where an estimate is
        // written fused, so they need FMA as well (every processor with AVX-512 has it).
        f.sse2 = true;
        const auto fma = __builtin_cpu_supports ("fma") != 0;
        f.avx2 = fma && __builtin_cpu_supports ("avx2");
        f.avx512 = fma && __builtin_cpu_supports ("avx512f");
        f.prefetchForWriting = __builtin_cpu_supports ("prfchw");
#endif
        return f;
    }();

    return features;
}
} // namespace

bool CpuFeatures::isAvailable (VectorImplementation implementation) noexcept
{
    const auto& f = getFeatures();

    switch (implementation)
    {
        case VectorImplementation::plain: return true;
        case VectorImplementation::sse2: return f.sse2;
        case VectorImplementation::avx2: return f.avx2;
        case VectorImplementation::avx512: return f.avx512;
    }

    return false;
}

VectorImplementation CpuFeatures::getFastestImplementation() noexcept
{
    for (const auto implementation : { VectorImplementation::avx512, VectorImplementation::avx2, VectorImplementation::sse2 })
        if (isAvailable (implementation))
            return implementation;

    return VectorImplementation::plain;
}

bool CpuFeatures::hasPrefetchForWriting() noexcept
{
    return getFeatures().prefetchForWriting;
}
} // namespace vk::nure
