#include "engine/analysis/FifoBuffer.h"

namespace vk::nure
{
FifoBuffer<SpectralFrame>::FifoBuffer (int capacityToUse, int maximumBinsPerFrame)
    : detail::FifoPositions (capacityToUse),
      maxBins (std::max (1, maximumBinsPerFrame)),
      slots (new Slot[(size_t) capacity])
{
    for (int i = 0; i < capacity; ++i)
    {
        slots[(size_t) i].values.reset (new std::atomic<float>[(size_t) maxBins * 3]);
        for (int v = 0; v < maxBins * 3; ++v)
            slots[(size_t) i].values[(size_t) v].store (0.0f, std::memory_order_relaxed);
    }
}

void FifoBuffer<SpectralFrame>::pushOverwritingOldest (const SpectralFrame* frames, int n) noexcept
{
    if (frames == nullptr || n <= 0)
        return;

    const auto w = writePos.load (std::memory_order_relaxed);
    const auto toWrite = prepareWrite (w, n);

    for (int i = 0; i < toWrite; ++i)
    {
        const auto& f = frames[i];
        auto& slot = slots[(size_t) ((w + i) % capacity)];
        const auto count = std::min ((int) f.bins.size(), maxBins);

        slot.numBins.store (count, std::memory_order_release);
        slot.fftSize.store (f.fftSize, std::memory_order_release);
        slot.windowLength.store (f.windowLength, std::memory_order_release);
        slot.hopSize.store (f.hopSize, std::memory_order_release);
        slot.sampleRate.store (f.sampleRate, std::memory_order_release);
        slot.enhanced.store (f.enhanced, std::memory_order_release);

        // A Classic frame has no offsets: only its magnitudes are queued.
        auto* v = slot.values.get();
        if (f.enhanced)
        {
            for (int b = 0; b < count; ++b)
            {
                v[3 * b].store (f.bins[(size_t) b].magnitude, std::memory_order_release);
                v[3 * b + 1].store (f.bins[(size_t) b].timeOffset, std::memory_order_release);
                v[3 * b + 2].store (f.bins[(size_t) b].frequencyOffset, std::memory_order_release);
            }
        }
        else
        {
            for (int b = 0; b < count; ++b)
                v[3 * b].store (f.bins[(size_t) b].magnitude, std::memory_order_release);
        }
    }

    writePos.store (w + toWrite, std::memory_order_release);
}

bool FifoBuffer<SpectralFrame>::pop (SpectralFrame& out)
{
    for (;;)
    {
        const auto r = beginRead();
        const auto w = writePos.load (std::memory_order_acquire);
        const auto ready = std::min<std::int64_t> (std::max<std::int64_t> (0, w - r), capacity - 1);

        if (ready < 1)
            return false;

        const auto start = w - ready;
        const auto& slot = slots[(size_t) (start % capacity)];
        const auto count = std::clamp (slot.numBins.load (std::memory_order_acquire), 0, maxBins);

        // Resizing out never touches the slot: the slot's storage is fixed.
        out.bins.resize ((size_t) count);
        out.fftSize = slot.fftSize.load (std::memory_order_acquire);
        out.windowLength = slot.windowLength.load (std::memory_order_acquire);
        out.hopSize = slot.hopSize.load (std::memory_order_acquire);
        out.sampleRate = slot.sampleRate.load (std::memory_order_acquire);
        out.enhanced = slot.enhanced.load (std::memory_order_acquire);

        const auto* v = slot.values.get();
        if (out.enhanced)
        {
            for (int b = 0; b < count; ++b)
            {
                auto& bin = out.bins[(size_t) b];
                bin.magnitude = v[3 * b].load (std::memory_order_acquire);
                bin.timeOffset = v[3 * b + 1].load (std::memory_order_acquire);
                bin.frequencyOffset = v[3 * b + 2].load (std::memory_order_acquire);
            }
        }
        else
        {
            for (int b = 0; b < count; ++b)
                out.bins[(size_t) b] = SpectralBin { v[3 * b].load (std::memory_order_acquire), 0.0f, 0.0f };
        }

        if (copyWasOverrun (start))
            continue; // the slot was dropped and reused while we copied it: take the next one

        readPos.store (start + 1, std::memory_order_release);
        return true;
    }
}
} // namespace vk::nure
