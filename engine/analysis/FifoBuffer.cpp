/*
 * Implements the frame queue's slots: one cache-line-aligned block holds three float arrays per
 * slot, and a frame moves either in place (beginPush then commitPush, claimOldest then
 * releaseOldest) or by copy (pushOverwritingOldest and pop, which are built on those same calls).
 * Positions, drops and claims come from FifoPositions, so the copying calls keep the same rule: a
 * push that meets the reader's claim gets no slot, and that frame is not queued.
 */
#include "engine/analysis/FifoBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vk::nure
{
namespace
{
constexpr size_t cacheLine = 64;
constexpr int floatsPerLine = (int) (cacheLine / sizeof (float));
} // namespace

void FifoBuffer<SpectralFrame>::FreeAligned::operator() (float* p) const noexcept
{
    // Pairs with the std::aligned_alloc in the constructor.
    std::free (p);
}

SpectralFrameView FifoBuffer<SpectralFrame>::Slot::getView() const noexcept
{
    SpectralFrameView v;
    v.numBins = numBins;
    v.fftSize = fftSize;
    v.windowLength = windowLength;
    v.hopSize = hopSize;
    v.sampleRate = sampleRate;
    v.enhanced = enhanced;
    v.magnitudes = magnitudes;
    // Without offsets the view's pointers are null, so readers test the pointers rather than
    // hasOffsets.
    v.timeOffsets = hasOffsets ? timeOffsets : nullptr;
    v.frequencyOffsets = hasOffsets ? frequencyOffsets : nullptr;
    return v;
}

FifoBuffer<SpectralFrame>::FifoBuffer (int capacityToUse, int maximumBinsPerFrame)
    : detail::FifoPositions (capacityToUse),
      maxBins (std::max (1, maximumBinsPerFrame)),
      binsPerArray ((maxBins + floatsPerLine - 1) / floatsPerLine * floatsPerLine),
      slots (new Slot[(size_t) capacity])
{
    // Rounding to whole lines keeps each array on a line start and the total a multiple of 64, as
    // std::aligned_alloc requires: maxBins 4097 gives binsPerArray 4112, 12336 floats per slot,
    // and 50 slots take 2,467,200 bytes.
    const auto floatsPerSlot = (size_t) binsPerArray * 3;
    const auto bytes = floatsPerSlot * (size_t) capacity * sizeof (float);
    memory.reset (static_cast<float*> (std::aligned_alloc (cacheLine, bytes)));

    if (memory == nullptr)
        throw std::bad_alloc();

    std::memset (memory.get(), 0, bytes);

    for (int i = 0; i < capacity; ++i)
    {
        auto* base = memory.get() + (size_t) i * floatsPerSlot;
        auto& slot = slots[(size_t) i];
        slot.magnitudes = base;
        slot.timeOffsets = base + binsPerArray;
        slot.frequencyOffsets = base + 2 * (size_t) binsPerArray;
    }
}

FifoBuffer<SpectralFrame>::Slot* FifoBuffer<SpectralFrame>::beginPush() noexcept
{
    const auto w = writePos.load (std::memory_order_relaxed);

    // limitByClaim gives 0 when slot w is the one the reader has claimed.
    if (limitByClaim (w, prepareWrite (w, 1)) < 1)
        return nullptr;

    // writePos stays unchanged until commitPush, so the reader never sees a half-written frame;
    // the position is kept so that commitPush publishes exactly this slot.
    pushPosition = w;
    return &slots[(size_t) (w % capacity)];
}

void FifoBuffer<SpectralFrame>::commitPush() noexcept
{
    writePos.store (pushPosition + 1, std::memory_order_release);
}

void FifoBuffer<SpectralFrame>::pushOverwritingOldest (const SpectralFrame* frames, int n) noexcept
{
    if (frames == nullptr)
        return;

    for (int i = 0; i < n; ++i)
    {
        auto* slot = beginPush();
        if (slot == nullptr)
            continue; // the reader holds the slot: this frame is not queued

        const auto& f = frames[i];
        slot->numBins = std::min ((int) f.bins.size(), maxBins);
        slot->fftSize = f.fftSize;
        slot->windowLength = f.windowLength;
        slot->hopSize = f.hopSize;
        slot->sampleRate = f.sampleRate;
        slot->enhanced = f.enhanced;
        // Frames copied in always carry offsets.
        slot->hasOffsets = true;

        for (int k = 0; k < slot->numBins; ++k)
        {
            const auto& bin = f.bins[(size_t) k];
            slot->magnitudes[k] = bin.magnitude;
            slot->timeOffsets[k] = bin.timeOffset;
            slot->frequencyOffsets[k] = bin.frequencyOffset;
        }

        commitPush();
    }
}

const FifoBuffer<SpectralFrame>::Slot* FifoBuffer<SpectralFrame>::claimOldest() noexcept
{
    const auto r = claimRead();
    const auto w = writePos.load (std::memory_order_acquire);

    // The queue is empty, so the claim ends without consuming anything and the producer may use
    // that slot again.
    if (w - r < 1)
    {
        releaseClaim (false, r);
        return nullptr;
    }

    claimPosition = r;
    return &slots[(size_t) (r % capacity)];
}

void FifoBuffer<SpectralFrame>::releaseOldest() noexcept
{
    // Moves the read position one past the claimed frame.
    releaseClaim (true, claimPosition + 1);
}

bool FifoBuffer<SpectralFrame>::pop (SpectralFrame& out)
{
    const auto* slot = claimOldest();

    if (slot == nullptr)
        return false;

    out.bins.resize ((size_t) slot->numBins);
    out.fftSize = slot->fftSize;
    out.windowLength = slot->windowLength;
    out.hopSize = slot->hopSize;
    out.sampleRate = slot->sampleRate;
    out.enhanced = slot->enhanced;

    for (int k = 0; k < slot->numBins; ++k)
    {
        auto& bin = out.bins[(size_t) k];
        bin.magnitude = slot->magnitudes[k];
        bin.timeOffset = slot->hasOffsets ? slot->timeOffsets[k] : 0.0f;
        bin.frequencyOffset = slot->hasOffsets ? slot->frequencyOffsets[k] : 0.0f;
    }

    releaseOldest();
    return true;
}
} // namespace vk::nure
