// The vector kernels compiled for AVX512.
#include "engine/vector/VectorKernels.h"

#if defined(__x86_64__) || defined(_M_X64)
// Every header the kernels need first: only the kernels themselves are built for this instruction set.
#include "engine/image/BinRowSteps.h"
#include "engine/vector/VectorBatch.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// The vector code rounds as the plain rules do: no product is fused with a sum
// behind its back (a fused operation written out, as in an estimate, stays fused).
#pragma GCC optimize("fp-contract=off")
#pragma GCC push_options
#pragma GCC target("avx512f,fma")

#include "engine/vector/VectorKernelBodies.h"

namespace vk::nure
{
const VectorKernels VectorKernels::avx512 = kernelsFor<batch::Avx512>();
} // namespace vk::nure

#pragma GCC pop_options
#endif
