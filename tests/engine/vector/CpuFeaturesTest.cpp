// Which vector code may run, against what the kernel reports of the processor.
#include "engine/vector/CpuFeatures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

using vk::nure::CpuFeatures;
using vk::nure::VectorImplementation;

namespace
{
/** The flags of the first processor in /proc/cpuinfo (empty where there is none). */
std::set<std::string> processorFlags()
{
    // Returns empty if the file cannot be opened, since getline then fails at once.
    std::ifstream cpuinfo ("/proc/cpuinfo");
    std::string line;

    while (std::getline (cpuinfo, line))
    {
        // A prefix test: rfind from position 0 matches only a line that begins with flags.
        if (line.rfind ("flags", 0) == 0)
        {
            // The words after the first colon, split on whitespace. Without a colon, npos + 1
            // wraps to 0 and the whole line is split.
            std::istringstream words (line.substr (line.find (':') + 1));
            std::set<std::string> flags;
            for (std::string flag; words >> flag;)
                flags.insert (flag);
            return flags;
        }
    }

    return {};
}
} // namespace

TEST (CpuFeatures, EachImplementationRunsExactlyWhereTheProcessorHasItsInstructions)
{
#if ! (defined(__x86_64__) || defined(_M_X64))
    // The skip comes first, so the checks below run only on x86-64.
    GTEST_SKIP() << "no vector code on this architecture";
#endif
    const auto flags = processorFlags();
    if (flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo";

    const auto has = [&flags] (const char* flag) { return flags.count (flag) != 0; };

    EXPECT_TRUE (CpuFeatures::isAvailable (VectorImplementation::plain));
    EXPECT_TRUE (CpuFeatures::isAvailable (VectorImplementation::sse2)); // part of x86-64
    // AVX2 and AVX-512 count as available only together with FMA.
    EXPECT_EQ (CpuFeatures::isAvailable (VectorImplementation::avx2), has ("avx2") && has ("fma"));
    EXPECT_EQ (CpuFeatures::isAvailable (VectorImplementation::avx512), has ("avx512f") && has ("fma"));
    EXPECT_EQ (CpuFeatures::hasPrefetchForWriting(), has ("3dnowprefetch"));

    // The widest one the processor has.
    const auto expected = has ("avx512f") && has ("fma") ? VectorImplementation::avx512
                          : has ("avx2") && has ("fma")  ? VectorImplementation::avx2
                                                         : VectorImplementation::sse2;
    EXPECT_EQ (CpuFeatures::getFastestImplementation(), expected);
}
