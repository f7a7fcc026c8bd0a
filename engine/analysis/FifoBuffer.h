#pragma once

#include "engine/analysis/SpectralFrame.h"
#include "engine/analysis/SpectralFrameView.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace vk::nure
{
namespace detail
{
/** Positions, drop bookkeeping and the reader's claim, shared by every FifoBuffer.

    The queue never blocks and never refuses a push: when it is full, the
    producer drops the oldest entries. The producer does not move the reader's
    position to do so (that would race with the reader's own update); it
    publishes a "drop up to" position that the reader honours. A flush (from a
    third thread) is likewise only a request that the reader applies, so each
    position has exactly one writer.

    Slots are plain memory, so the producer must never rewrite a slot while the
    reader copies it. The reader announces the position it copies from before
    it copies (a claim); the producer reads that claim after publishing a drop,
    and never writes into claimed slots (the two sequentially consistent
    store-then-load pairs make sure at least one side sees the other). When a
    full queue meets a claim, the entries that would land on claimed slots are
    not queued: rare, and never a torn or reordered entry.

    Positions are 64-bit counters that only grow; a slot is position % capacity.
    Each side writes only its own cache line; the producer remembers the
    reader's position as last seen, and while that already leaves room for a
    push it reads nothing of the reader's (the reader only ever moves forward,
    and never claims behind its position, so room seen then is room now).
*/
class FifoPositions
{
public:
    explicit FifoPositions (int capacityToUse) noexcept : capacity (std::max (2, capacityToUse)) {}

    int getCapacity() const noexcept { return capacity; }

    /** Any thread. Entries queued and not yet read, at most capacity - 1. */
    int getNumReady() const noexcept
    {
        const auto w = writePos.load (std::memory_order_acquire);
        const auto r = effectiveRead (readPos.load (std::memory_order_acquire));
        return (int) std::min<std::int64_t> (std::max<std::int64_t> (0, w - r), capacity - 1);
    }

    /** Any thread. Free room as the producer sees it. */
    int getFreeSpace() const noexcept { return capacity - 1 - getNumReady(); }

    /** Any thread (the message thread in this system): drops everything queued
        so far; the reader applies it before its next read. */
    void flush() noexcept
    {
        const auto w = writePos.load (std::memory_order_acquire);
        auto f = flushPos.load (std::memory_order_relaxed);
        while (f < w && ! flushPos.compare_exchange_weak (f, w, std::memory_order_seq_cst))
        {
        }
    }

    /** Only while neither end runs: back to empty. */
    void resetPositions() noexcept
    {
        writePos = 0;
        readPos = 0;
        dropPos = 0;
        flushPos = 0;
        readClaim = noClaim;
        seenReadPos = 0;
    }

protected:
    std::int64_t effectiveRead (std::int64_t r) const noexcept
    {
        r = std::max (r, dropPos.load (std::memory_order_seq_cst));
        r = std::max (r, flushPos.load (std::memory_order_seq_cst));
        return r;
    }

    /** Producer: makes room for n entries by dropping n old ones (or all of
        them) when the free space is too small, and returns how many of the n
        fit. The first entries of an oversized push are the ones kept. */
    int prepareWrite (std::int64_t w, int n) noexcept
    {
        if (hasRoomAsLastSeen (w, n))
            return n;

        seenReadPos = readPos.load (std::memory_order_acquire);
        const auto r = effectiveRead (seenReadPos);
        auto ready = (int) std::min<std::int64_t> (std::max<std::int64_t> (0, w - r), capacity - 1);
        auto freeSpace = capacity - 1 - ready;

        if (freeSpace < n)
        {
            const auto dropped = std::min (ready, n);
            // Published before the reader's claim is read: a reader that claimed
            // an older position is seen; one that claims later sees this drop.
            dropPos.store (w - ready + dropped, std::memory_order_seq_cst);
            freeSpace += dropped;
        }

        return std::min (n, freeSpace);
    }

    /** Producer: how many of toWrite entries from position w may be written
        without touching the slots the reader has claimed. */
    int limitByClaim (std::int64_t w, int toWrite) const noexcept
    {
        // A claim never lies behind the reader's position: room behind the
        // position last seen is room behind any claim.
        if (hasRoomAsLastSeen (w, toWrite))
            return toWrite;

        const auto claim = readClaim.load (std::memory_order_seq_cst);
        if (claim == noClaim)
            return toWrite;
        return (int) std::max<std::int64_t> (0, std::min<std::int64_t> (toWrite, claim + capacity - w));
    }

    /** Reader: the position to read from, with drops and flushes applied. */
    std::int64_t beginRead() noexcept
    {
        return effectiveRead (readPos.load (std::memory_order_relaxed));
    }

    /** Reader: claims the oldest queued position (confirmed against drops and
        flushes published meanwhile) and returns it. */
    std::int64_t claimRead() noexcept
    {
        auto r = beginRead();
        for (;;)
        {
            readClaim.store (r, std::memory_order_seq_cst);
            const auto confirmed = effectiveRead (readPos.load (std::memory_order_seq_cst));
            if (confirmed == r)
                return r;
            r = confirmed;
        }
    }

    /** Reader: ends a claim; with consumed, the entries up to newReadPos are read. */
    void releaseClaim (bool consumed, std::int64_t newReadPos) noexcept
    {
        if (consumed)
            readPos.store (newReadPos, std::memory_order_release);
        readClaim.store (noClaim, std::memory_order_release);
    }

    /** Producer: n entries from position w fit without dropping anything and
        without reaching a slot the reader may hold, judged by the reader's
        position as the producer last saw it. */
    bool hasRoomAsLastSeen (std::int64_t w, int n) const noexcept
    {
        return w + n <= seenReadPos + capacity - 1;
    }

    const int capacity;

    // The producer's line.
    alignas (64) std::atomic<std::int64_t> writePos { 0 };
    std::atomic<std::int64_t> dropPos { 0 };
    std::int64_t seenReadPos = 0; // the producer's own: readPos as it last read it

    // The reader's line.
    static constexpr std::int64_t noClaim = -1;
    alignas (64) std::atomic<std::int64_t> readPos { 0 };
    std::atomic<std::int64_t> readClaim { noClaim };

    // Raised by flush() (another thread).
    alignas (64) std::atomic<std::int64_t> flushPos { 0 };
};
} // namespace detail

//==============================================================================
/** Single-producer, single-consumer ring of trivially copyable values (the
    mono sample queue from the audio thread to "ana"). Storage is allocated
    once, at construction; no operation allocates, locks or waits, and the
    producer's copy is a plain (vectorisable) memory write.
*/
template <typename T>
class FifoBuffer : public detail::FifoPositions
{
    static_assert (std::is_trivially_copyable_v<T>);

public:
    explicit FifoBuffer (int capacityToUse)
        : detail::FifoPositions (capacityToUse),
          storage (new T[(size_t) capacity])
    {
        reset();
    }

    /** Producer thread only. Queues n items, dropping old entries when full. */
    void pushOverwritingOldest (const T* items, int n) noexcept
    {
        if (items == nullptr)
            return;

        pushRunsOverwritingOldest (n, [items] (T* dest, int offset, int count) {
            std::copy (items + offset, items + offset + count, dest);
        });
    }

    /** Producer thread only. Queues n values that writeRun (dest, offset, count)
        writes into dest[0 .. count) for items offset .. offset + count - 1; it is
        called for at most two contiguous runs. Drops old entries when full. */
    template <typename WriteRun>
    void pushRunsOverwritingOldest (int n, WriteRun&& writeRun) noexcept
    {
        if (n <= 0)
            return;

        const auto w = writePos.load (std::memory_order_relaxed);
        const auto toWrite = limitByClaim (w, prepareWrite (w, n));

        const auto first = (int) (w % capacity);
        const auto part1 = std::min (toWrite, capacity - first);
        if (part1 > 0)
            writeRun (storage.get() + first, 0, part1);
        if (toWrite > part1)
            writeRun (storage.get(), part1, toWrite - part1);

        writePos.store (w + toWrite, std::memory_order_release);
    }

    /** Consumer thread only. Copies the oldest entry into out; false when empty. */
    bool pop (T& out) noexcept
    {
        return read (&out, 1) == 1;
    }

    /** Consumer thread only. Skips the oldest n entries (at most the number ready). */
    int skip (int n) noexcept
    {
        const auto r = beginRead();
        const auto w = writePos.load (std::memory_order_acquire);
        const auto count = (int) std::min<std::int64_t> (std::max (0, n), std::max<std::int64_t> (0, w - r));
        readPos.store (r + count, std::memory_order_release);
        return count;
    }

    /** Consumer thread only. Copies the oldest n entries into dest and removes
        them; when fewer than n are ready, nothing is read and 0 is returned. */
    int read (T* dest, int n) noexcept
    {
        if (dest == nullptr || n <= 0)
            return 0;

        const auto r = claimRead();
        const auto w = writePos.load (std::memory_order_acquire);
        if (w - r < n)
        {
            releaseClaim (false, r);
            return 0;
        }

        const auto first = (int) (r % capacity);
        const auto part1 = std::min (n, capacity - first);
        std::copy (storage.get() + first, storage.get() + first + part1, dest);
        std::copy (storage.get(), storage.get() + (n - part1), dest + part1);

        releaseClaim (true, r + n);
        return n;
    }

    /** Only while neither end runs: empty queue, every slot zero. */
    void reset() noexcept
    {
        resetPositions();
        std::fill (storage.get(), storage.get() + capacity, T {});
    }

private:
    std::unique_ptr<T[]> storage;
};

//==============================================================================
/** The frame queue from "ana" to "ima". Each slot holds room for the largest
    frame the analysis can make, allocated once, so a slot is never
    reallocated while the reader uses it, whatever FFT sizes come and go.

    A slot keeps one array per quantity (magnitudes, time offsets, frequency
    offsets), aligned for vector code. The producer writes a frame straight
    into its slot (beginPush / commitPush) and the reader may use it where it
    lies (claimOldest / releaseOldest), both under the same claim protocol as
    the sample queue; pushOverwritingOldest and pop copy whole SpectralFrames in
    and out for everyone else.
*/
template <>
class FifoBuffer<SpectralFrame> : public detail::FifoPositions
{
public:
    /** One frame's place in the queue. */
    struct Slot
    {
        int numBins = 0, fftSize = 0, windowLength = 0, hopSize = 0;
        double sampleRate = 0.0;
        bool enhanced = false;
        bool hasOffsets = false; ///< false: the offsets were not written and read as 0
        float* magnitudes = nullptr;
        float* timeOffsets = nullptr;
        float* frequencyOffsets = nullptr;

        SpectralFrameView getView() const noexcept;
    };

    FifoBuffer (int capacityToUse, int maximumBinsPerFrame);

    int getMaximumBins() const noexcept { return maxBins; }

    /** Producer thread only. Makes room for one frame (dropping the oldest when
        the queue is full) and returns the slot to write it into, or null when
        the reader holds that slot (the frame is then not queued). A returned
        slot is filled (at most getMaximumBins() bins) and then handed over
        with commitPush(). */
    Slot* beginPush() noexcept;

    /** Producer thread only, after a beginPush() that returned a slot. */
    void commitPush() noexcept;

    /** Producer thread only. Queues copies of the n frames, dropping old ones when full.
        Bins beyond the slot size are not queued. */
    void pushOverwritingOldest (const SpectralFrame* frames, int n) noexcept;

    /** Consumer thread only. Claims the oldest frame and returns it, or null
        when the queue is empty. The slot stays the reader's (the producer never
        writes it) until releaseOldest(). */
    const Slot* claimOldest() noexcept;

    /** Consumer thread only, after a claimOldest() that returned a slot: the
        frame is consumed. */
    void releaseOldest() noexcept;

    /** Consumer thread only. Copies the oldest frame into out (reusing its
        memory when large enough); false, and out unchanged, when empty. */
    bool pop (SpectralFrame& out);

    /** Only while neither end runs: empty queue. */
    void reset() noexcept { resetPositions(); }

private:
    struct FreeAligned
    {
        void operator() (float* memory) const noexcept;
    };

    const int maxBins;
    const int binsPerArray; // maxBins rounded up to whole cache lines
    std::unique_ptr<float[], FreeAligned> memory;
    std::unique_ptr<Slot[]> slots;
    std::int64_t pushPosition = 0;  // producer: position of the slot handed out by beginPush
    std::int64_t claimPosition = 0; // reader: position of the claimed frame
};
} // namespace vk::nure
