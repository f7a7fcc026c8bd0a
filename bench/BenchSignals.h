#pragma once

#include <random>
#include <vector>

namespace vk::bench
{
/** Uniform white noise in [-1, 1), the same for the same seed. */
inline std::vector<float> whiteNoise (size_t size, unsigned seed)
{
    std::vector<float> v (size);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (auto& x : v)
        x = d (rng);
    return v;
}
} // namespace vk::bench
