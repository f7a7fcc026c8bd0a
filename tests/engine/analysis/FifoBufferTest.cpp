/*
 * Tests FifoBuffer as a bounded queue that holds at most capacity - 1 entries and drops its oldest
 * entries when a push does not fit. It is used with float samples and with SpectralFrame values of
 * varying bin counts. The single-threaded tests pin down counts and order: what an oversized or
 * full push keeps, flush, pop on an empty queue, and a read that refuses more than is ready, with
 * skip as the way to discard. Two stress tests run a writer against a reader, plus a flusher for
 * samples. They check that values only ever increase and that no frame mixes two pushes.
 */
#include "engine/analysis/FifoBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

using vk::nure::FifoBuffer;
using vk::nure::SpectralBin;
using vk::nure::SpectralFrame;

namespace
{
// Returns n consecutive values start, start + 1, and so on, so any value read back tells which
// position of the push it came from.
std::vector<float> ramp (int n, float start)
{
    std::vector<float> v ((size_t) n);
    std::iota (v.begin(), v.end(), start);
    return v;
}

// Every bin holds tag, tag + 0.5 and -tag, and fftSize matches the bin count: 513 bins give
// fftSize 1024 and windowLength 1023. A frame mixed from two pushes, or one with a stale size,
// therefore shows up.
SpectralFrame makeFrame (int bins, float tag)
{
    SpectralFrame f;
    f.bins.assign ((size_t) bins, SpectralBin { tag, tag + 0.5f, -tag });
    f.fftSize = (bins - 1) * 2;
    f.windowLength = f.fftSize - 1;
    f.hopSize = 128;
    f.sampleRate = 48000.0;
    f.enhanced = true;
    return f;
}
} // namespace

TEST (FifoBuffer, HoldsAtMostCapacityMinusOne)
{
    // With capacity 163840 one slot stays unused, so a push of 200000 samples leaves 163839 ready,
    // the values 0 to 163838.
    FifoBuffer<float> fifo (163840);
    auto data = ramp (200000, 0.0f);

    // An oversized push into an empty queue keeps its first capacity - 1 samples.
    fifo.pushOverwritingOldest (data.data(), (int) data.size());
    EXPECT_EQ (fifo.getNumReady(), 163839);

    std::vector<float> out (163839);
    ASSERT_EQ (fifo.read (out.data(), 163839), 163839);
    EXPECT_EQ (out.front(), 0.0f);
    EXPECT_EQ (out.back(), 163838.0f);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

TEST (FifoBuffer, FullPushDropsAsManyOldEntriesAsItWrites)
{
    FifoBuffer<float> fifo (163840);
    auto first = ramp (163500, 0.0f);
    fifo.pushOverwritingOldest (first.data(), (int) first.size());

    // Free space is 339; the 512 oldest go and the 512 new ones are written.
    auto second = ramp (512, 1.0e6f);
    fifo.pushOverwritingOldest (second.data(), 512);
    EXPECT_EQ (fifo.getNumReady(), 163500);

    float oldest = -1.0f;
    ASSERT_TRUE (fifo.pop (oldest));
    // Had only the 173 overflowing entries been dropped, the oldest would be 173 and 163839 would
    // be ready.
    EXPECT_EQ (oldest, 512.0f);

    std::vector<float> rest (163499);
    ASSERT_EQ (fifo.read (rest.data(), 163499), 163499);
    // The last entry is the last of the second push, so the new samples were written in full after
    // the surviving old ones.
    EXPECT_EQ (rest.back(), 1.0e6f + 511.0f);
}

TEST (FifoBuffer, FlushEmptiesAndLaterPushesAreRead)
{
    FifoBuffer<float> fifo (64);
    auto data = ramp (40, 0.0f);
    fifo.pushOverwritingOldest (data.data(), 40);
    fifo.flush();
    EXPECT_EQ (fifo.getNumReady(), 0);

    float v = 0.0f;
    EXPECT_FALSE (fifo.pop (v));

    // Pushing from offset 10 after the flush checks that reading restarts at the new data, not at
    // entries left from before.
    fifo.pushOverwritingOldest (data.data() + 10, 3);
    ASSERT_TRUE (fifo.pop (v));
    EXPECT_EQ (v, 10.0f);
    EXPECT_EQ (fifo.getNumReady(), 2);
}

TEST (FifoBuffer, ReadOfMoreThanReadyReadsNothing)
{
    FifoBuffer<float> fifo (64);
    auto data = ramp (10, 0.0f);
    fifo.pushOverwritingOldest (data.data(), 10);

    std::vector<float> out (20, -1.0f);
    // A read is all or nothing: asking for 20 with 10 ready returns 0 and leaves the destination
    // as it was. skip (4) then drops values 0 to 3, so the next read starts at 4.
    EXPECT_EQ (fifo.read (out.data(), 20), 0);
    EXPECT_EQ (out[0], -1.0f);
    EXPECT_EQ (fifo.getNumReady(), 10);
    EXPECT_EQ (fifo.skip (4), 4);
    ASSERT_EQ (fifo.read (out.data(), 6), 6);
    EXPECT_EQ (out[0], 4.0f);
}

TEST (FrameFifo, KeepsFortyNineFramesAndDropsTheOldest)
{
    // Capacity 50 holds 49 frames, so the 50th push drops frame 0 and the first pop yields tag 1.
    FifoBuffer<SpectralFrame> fifo (50, 4097);

    for (int i = 0; i < 50; ++i)
    {
        auto f = makeFrame (513, (float) i);
        fifo.pushOverwritingOldest (&f, 1);
    }

    EXPECT_EQ (fifo.getNumReady(), 49);
    SpectralFrame out;
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_EQ (out.bins[0].magnitude, 1.0f);
}

TEST (FrameFifo, FramesKeepTheirOwnSizeAndAnalysis)
{
    FifoBuffer<SpectralFrame> fifo (50, 4097);
    auto big = makeFrame (1025, 1.0f);
    auto small = makeFrame (129, 2.0f);
    fifo.pushOverwritingOldest (&big, 1);
    fifo.pushOverwritingOldest (&small, 1);

    // The destination starts with 4097 bins, so pop must resize it to the popped frame's 1025 bins
    // and copy fftSize 2048. The timeOffset of bin 1024 is tag 1 plus 0.5.
    SpectralFrame out = makeFrame (4097, 9.0f);
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_EQ (out.getNumBins(), 1025);
    EXPECT_EQ (out.fftSize, 2048);
    EXPECT_EQ (out.bins[1024].timeOffset, 1.5f);
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_EQ (out.getNumBins(), 129);
    EXPECT_EQ (out.fftSize, 256);
    EXPECT_EQ (out.sampleRate, 48000.0);

    // An empty queue leaves the destination as it was.
    EXPECT_FALSE (fifo.pop (out));
    EXPECT_EQ (out.getNumBins(), 129);
}

TEST (FrameFifo, AReusedSlotCarriesNothingOfItsEarlierFrame)
{
    FifoBuffer<SpectralFrame> fifo (2, 513); // one slot, reused by every frame
    SpectralFrame out;

    auto enhanced = makeFrame (513, 3.0f);
    fifo.pushOverwritingOldest (&enhanced, 1);
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_EQ (out.bins[7].timeOffset, 3.5f);

    // A Classic frame, as "ana" makes it: no offsets.
    auto classic = makeFrame (129, 4.0f);
    classic.enhanced = false;
    for (auto& b : classic.bins)
        b.timeOffset = b.frequencyOffset = 0.0f;
    fifo.pushOverwritingOldest (&classic, 1);
    ASSERT_TRUE (fifo.pop (out));
    EXPECT_FALSE (out.enhanced);
    // The slot last held 513 enhanced bins, so leftover bins or offsets would show here.
    ASSERT_EQ (out.getNumBins(), 129);
    EXPECT_EQ (out.bins[7].magnitude, 4.0f);
    EXPECT_EQ (out.bins[7].timeOffset, 0.0f);
    EXPECT_EQ (out.bins[128].frequencyOffset, 0.0f);
}

// The model of JUCE's own FIFO stress test: the writer writes a counter, the
// reader checks that what it reads always increases (drops allowed, never a
// torn, repeated or reordered value), while a third thread flushes.
TEST (FifoBufferStress, ReaderSeesAnIncreasingSequenceWhileTheWriterOverruns)
{
    FifoBuffer<float> fifo (1024);
    std::atomic<bool> done { false };
    constexpr int total = 2'000'000;

    std::thread writer ([&] {
        std::mt19937 rng (1);
        std::vector<float> block (700);
        int next = 0;
        while (next < total)
        {
            // Blocks of 1 to 700 against a capacity of 1024, with reads of at most 256, make the
            // writer overrun the reader often.
            const int n = std::uniform_int_distribution<int> (1, 700) (rng);
            for (int i = 0; i < n; ++i)
                block[(size_t) i] = (float) (next + i);
            fifo.pushOverwritingOldest (block.data(), n);
            next += n;
        }
        done = true;
    });

    std::thread flusher ([&] {
        while (! done)
        {
            // Flushing every 300 microseconds empties the queue beneath both the writer and the
            // reader.
            fifo.flush();
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    std::vector<float> out (256);
    double last = -1.0;
    long long received = 0;
    bool ordered = true;
    // The loop ends only when the writer is done and the queue is empty, so entries still queued
    // at the end are read too.
    while (! done || fifo.getNumReady() > 0)
    {
        // The request is capped by getNumReady because a read of more than is ready returns
        // nothing.
        const int got = fifo.read (out.data(), std::min (256, fifo.getNumReady()));
        for (int i = 0; i < got; ++i)
        {
            // Drops leave gaps; a slot rewritten while it was copied would show
            // up as a newer value followed by an older one.
            ordered = ordered && (double) out[(size_t) i] > last;
            last = out[(size_t) i];
        }
        received += got;
    }

    writer.join();
    flusher.join();
    EXPECT_TRUE (ordered);
    EXPECT_GT (received, 0);
}

TEST (FrameFifoStress, FramesArriveWholeAndInOrderWhileSizesChange)
{
    FifoBuffer<SpectralFrame> fifo (50, 4097);
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        // Bin counts cycle through 129, 4097, 513 and 1025, so each slot is reused by frames of a
        // different size.
        const int sizes[] = { 129, 4097, 513, 1025 };
        for (int i = 0; i < 5000; ++i)
        {
            auto f = makeFrame (sizes[i % 4], (float) i);
            fifo.pushOverwritingOldest (&f, 1);
        }
        done = true;
    });

    SpectralFrame out;
    float last = -1.0f;
    bool whole = true;
    while (! done || fifo.getNumReady() > 0)
    {
        if (! fifo.pop (out))
            continue;

        const float tag = out.bins.front().magnitude;
        // A frame is whole when its tag exceeds the previous one, fftSize equals (bins - 1) * 2
        // and every bin carries the same tag.
        whole = whole && tag > last && out.fftSize == (out.getNumBins() - 1) * 2;
        for (const auto& b : out.bins)
            whole = whole && b.magnitude == tag && b.timeOffset == tag + 0.5f;
        last = tag;
    }

    writer.join();
    EXPECT_TRUE (whole);
}
