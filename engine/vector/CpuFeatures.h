#pragma once

namespace vk::nure
{
/** The ways the vector kernels (AnalysisKernels, ReassignedPlacement) can run:
    vector code for an instruction set (SSE2; AVX2 with FMA; AVX-512), or one
    element at a time, as the plain twins that state the rules. */
enum class VectorImplementation
{
    plain,
    sse2,
    avx2,
    avx512
};

/** What the processor the program runs on can do, asked once: the one place
    that decides which vector code may run. Any thread. */
class CpuFeatures
{
public:
    /** Whether this processor (and this build) can run the implementation; plain always can. */
    static bool isAvailable (VectorImplementation implementation) noexcept;

    /** The widest implementation available. */
    static VectorImplementation getFastestImplementation() noexcept;

    /** Whether the processor can ask for a cache line that it is about to write (prefetchw). */
    static bool hasPrefetchForWriting() noexcept;
};
} // namespace vk::nure
