#include "engine/analysis/FifoBuffer.h"

#include <cstring>

namespace vk::nure
{
FifoBuffer<SpectralFrame>::FifoBuffer (int capacityToUse, int maximumBinsPerFrame)
    : detail::FifoPositions (capacityToUse),
      maxBins (std::max (1, maximumBinsPerFrame)),
      slots (new Slot[(size_t) capacity])
{
    for (int i = 0; i < capacity; ++i)
        slots[(size_t) i].bins.reset (new SpectralBin[(size_t) maxBins]());
}

void FifoBuffer<SpectralFrame>::pushOverwritingOldest (const SpectralFrame* frames, int n) noexcept
{
    if (frames == nullptr || n <= 0)
        return;

    const auto w = writePos.load (std::memory_order_relaxed);
    const auto toWrite = limitByClaim (w, prepareWrite (w, n));

    for (int i = 0; i < toWrite; ++i)
    {
        const auto& f = frames[i];
        auto& slot = slots[(size_t) ((w + i) % capacity)];
        slot.numBins = std::min ((int) f.bins.size(), maxBins);
        slot.fftSize = f.fftSize;
        slot.windowLength = f.windowLength;
        slot.hopSize = f.hopSize;
        slot.sampleRate = f.sampleRate;
        slot.enhanced = f.enhanced;
        std::memcpy (slot.bins.get(), f.bins.data(), sizeof (SpectralBin) * (size_t) slot.numBins);
    }

    writePos.store (w + toWrite, std::memory_order_release);
}

bool FifoBuffer<SpectralFrame>::pop (SpectralFrame& out)
{
    const auto r = claimRead();
    const auto w = writePos.load (std::memory_order_acquire);

    if (w - r < 1)
    {
        releaseClaim (false, r);
        return false;
    }

    const auto& slot = slots[(size_t) (r % capacity)];
    out.bins.resize ((size_t) slot.numBins);
    out.fftSize = slot.fftSize;
    out.windowLength = slot.windowLength;
    out.hopSize = slot.hopSize;
    out.sampleRate = slot.sampleRate;
    out.enhanced = slot.enhanced;
    std::memcpy (out.bins.data(), slot.bins.get(), sizeof (SpectralBin) * (size_t) slot.numBins);

    releaseClaim (true, r + 1);
    return true;
}
} // namespace vk::nure
