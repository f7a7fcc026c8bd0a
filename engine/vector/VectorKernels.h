#pragma once

#include "engine/analysis/AnalysisBinsJob.h"
#include "engine/vector/CpuFeatures.h"
#include "engine/vector/PlacementKernel.h"

namespace vk::nure
{
/** The vector kernels for one instruction set. Each kernel is written once, over
    the vector width (VectorKernelBodies.h, in the operations of VectorBatch.h),
    and compiled once per instruction set, each in its own file; the callers
    choose at run time which set to use (CpuFeatures). Any thread.
*/
struct VectorKernels
{
    int width = 0;        ///< lanes of float per vector
    bool streams = false; ///< can write bins past the caches, to outputs aligned on width floats

    /** Mode "Classic" bins k, k + 1, ... below end (all of them "inner" bins), whole
        vectors only; returns the first bin not done. stream: the outputs are aligned
        on width floats and are written past the caches. */
    int (*magnitudes) (const AnalysisBinsJob& job, float innerScale, int k, int end, bool stream) noexcept = nullptr;

    /** The same for mode "Enhanced", offsets included. */
    int (*reassignedBins) (const AnalysisBinsJob& job, float innerScale, float toHz, int k, int end, bool stream) noexcept = nullptr;

    /** PlacementKernel's list from bin j on; returns the first bin not done. The
        widths that mask the last vector do every bin (bin 0 left out where j is 0);
        the others only whole vectors. */
    int (*place) (PlacementKernel& kernel, int j) noexcept = nullptr;

    /** The kernels of an implementation, or null for plain and for an implementation
        this processor lacks. */
    static const VectorKernels* find (VectorImplementation implementation) noexcept;

    static const VectorKernels sse2, avx2, avx512;
};
} // namespace vk::nure
