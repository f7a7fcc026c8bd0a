#include "processor/AudioPluginAudioProcessor.h"
#include "framework/gui/editor/PluginEditor.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

//==============================================================================
// Allocation counting: every allocation made on a thread while it is counting
// is recorded, so a test can prove that the audio path allocates nothing.
namespace
{
thread_local bool countingAllocations = false;
thread_local int allocationsCounted = 0;

struct ScopedAllocationCounter
{
    ScopedAllocationCounter()
    {
        allocationsCounted = 0;
        countingAllocations = true;
    }
    ~ScopedAllocationCounter() { countingAllocations = false; }
    int count() const { return allocationsCounted; }
};

void* countedAllocation (std::size_t size, std::size_t alignment) noexcept
{
    if (countingAllocations)
        ++allocationsCounted;

    size = std::max (size, (std::size_t) 1);
    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);

    void* p = nullptr;
    return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
}
} // namespace

// Every form of new-expression is counted: plain and array, throwing and nothrow, and
// over-aligned (alignas types go to the align_val_t forms and would otherwise pass unseen).
// The array forms are replaced too: a sanitizer's runtime brings array forms of its own that
// would not come here. All are kept out of line: with one side inlined where a new-expression
// is deleted, malloc() or free() would be taken for a mismatch (-Wmismatched-new-delete).
namespace
{
void* countedAllocationOrThrow (std::size_t size, std::size_t alignment)
{
    if (auto* p = countedAllocation (size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

[[gnu::noinline]] void* operator new (std::size_t size) { return countedAllocationOrThrow (size, 0); }
[[gnu::noinline]] void* operator new[] (std::size_t size) { return countedAllocationOrThrow (size, 0); }
[[gnu::noinline]] void* operator new (std::size_t size, std::align_val_t a) { return countedAllocationOrThrow (size, (std::size_t) a); }
[[gnu::noinline]] void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocationOrThrow (size, (std::size_t) a); }
[[gnu::noinline]] void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (size, 0); }
[[gnu::noinline]] void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (size, 0); }
[[gnu::noinline]] void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAllocation (size, (std::size_t) a); }
[[gnu::noinline]] void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAllocation (size, (std::size_t) a); }

[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

//==============================================================================
// Wait counting: every call of a function through which a thread can be made to wait for
// another (locks, semaphores, sleeps, yields) made on a thread while it is counting is
// recorded, so a test can prove that the audio path never waits. Condition variables wait
// with their mutex locked, so they are counted through the mutex. The real functions are
// found behind these (the C library's, or a sanitizer's in front of them).
namespace
{
thread_local bool countingWaits = false;
thread_local int waitsCounted = 0;
thread_local const char* firstWait = nullptr;

struct ScopedWaitCounter
{
    ScopedWaitCounter()
    {
        waitsCounted = 0;
        firstWait = nullptr;
        countingWaits = true;
    }
    ~ScopedWaitCounter() { countingWaits = false; }
    int count() const { return waitsCounted; }
    const char* first() const { return firstWait != nullptr ? firstWait : "none"; }
};

void noteWait (const char* name) noexcept
{
    if (! countingWaits)
        return;

    ++waitsCounted;
    if (firstWait == nullptr)
        firstWait = name;
}

template <typename Function>
Function findRealFunction (std::atomic<void*>& cache, const char* name) noexcept
{
    auto* f = cache.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        f = dlsym (RTLD_NEXT, name);
        cache.store (f, std::memory_order_release);
    }
    return reinterpret_cast<Function> (f);
}
} // namespace

#define NURE_COUNTED_WAIT(name, parameters, arguments, ...)                  \
    extern "C" int name parameters __VA_ARGS__                               \
    {                                                                        \
        noteWait (#name);                                                    \
        static std::atomic<void*> real { nullptr };                          \
        return findRealFunction<int (*) parameters> (real, #name) arguments; \
    }

NURE_COUNTED_WAIT (pthread_mutex_lock, (pthread_mutex_t * m), (m), noexcept)
NURE_COUNTED_WAIT (pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t), (m, t), noexcept)
NURE_COUNTED_WAIT (pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const timespec* t), (m, c, t), noexcept)
NURE_COUNTED_WAIT (pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l), noexcept)
NURE_COUNTED_WAIT (pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l), noexcept)
NURE_COUNTED_WAIT (pthread_spin_lock, (pthread_spinlock_t * l), (l), noexcept)
NURE_COUNTED_WAIT (sem_wait, (sem_t * s), (s))
NURE_COUNTED_WAIT (sem_timedwait, (sem_t * s, const timespec* t), (s, t))
NURE_COUNTED_WAIT (sem_clockwait, (sem_t * s, clockid_t c, const timespec* t), (s, c, t))
NURE_COUNTED_WAIT (nanosleep, (const timespec* t, timespec* rest), (t, rest))
NURE_COUNTED_WAIT (clock_nanosleep, (clockid_t c, int flags, const timespec* t, timespec* rest), (c, flags, t, rest))
NURE_COUNTED_WAIT (usleep, (useconds_t us), (us))
NURE_COUNTED_WAIT (sched_yield, (void), (), noexcept)

#undef NURE_COUNTED_WAIT

//==============================================================================
using vk::nure::AudioPluginAudioProcessor;
using vk::nure::SpectralFrame;

namespace
{
constexpr double twoPi = 6.283185307179586;

/** A processor as a host would have it, with the analysis switched on and
    thread "ana" stopped, so the test decides when frames are made. */
struct PreparedProcessor
{
    explicit PreparedProcessor (double rate = 48000.0, int block = 512, int channels = 2)
    {
        processor.fftProcessor.stopThread (1000);
        processor.setPlayConfigDetails (channels, channels, rate, block);
        processor.prepareToPlay (rate, block);
        processor.analysisSuspended = false;
    }

    void setParameter (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    std::vector<SpectralFrame> drainFrames (int hop)
    {
        processor.fftProcessor.setHopSize (hop);
        processor.fftProcessor.processPendingSamples();
        std::vector<SpectralFrame> frames;
        SpectralFrame f;
        while (processor.fftProcessor.popFrame (f))
            frames.push_back (f);
        return frames;
    }

    AudioPluginAudioProcessor processor;
    juce::MidiBuffer midi;
};

juce::AudioBuffer<float> noiseBuffer (int channels, int samples, unsigned seed)
{
    juce::AudioBuffer<float> b (channels, samples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, d (rng));
    return b;
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (a.getNumSamples() > 0
            && std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (AudioPluginAudioProcessor, StartsSuspendedWithTheDefaultEngineSettings)
{
    AudioPluginAudioProcessor p;
    EXPECT_TRUE (p.analysisSuspended.load());
    EXPECT_NEAR (p.fftProcessor.floorGain.load(), 1.0e-5f, 1.0e-9f);
    EXPECT_TRUE (p.lockedParams.contains ("freeze"));
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.getXmlTagName(), "Nure");
}

TEST (AudioPluginAudioProcessor, FloorAboveCeilingUsesTheLowerForTheThreshold)
{
    PreparedProcessor t;
    t.setParameter ("floor", -20.0f);
    t.setParameter ("ceiling", -60.0f);
    vk::test::handlePendingMessages();
    EXPECT_NEAR (t.processor.fftProcessor.floorGain.load(), 0.001f, 1.0e-6f);

    t.setParameter ("floor", -140.0f);
    vk::test::handlePendingMessages();
    EXPECT_EQ (t.processor.fftProcessor.floorGain.load(), 0.0f);
}

TEST (AudioPluginAudioProcessor, BusLayouts)
{
    AudioPluginAudioProcessor p;
    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (S::mono(), S::mono())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (S::stereo(), S::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (S::mono(), S::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (S::create5point1(), S::create5point1())));
}

TEST (AudioPluginAudioProcessor, SuspendedOrFrozenItOnlyPassesAudioThrough)
{
    for (bool freeze : { false, true })
    {
        PreparedProcessor t;
        t.processor.analysisSuspended = ! freeze;
        t.setParameter ("freeze", freeze ? 1.0f : 0.0f);

        auto buffer = noiseBuffer (2, 512, 5);
        const auto original = buffer;
        t.processor.processBlock (buffer, t.midi);

        EXPECT_TRUE (sameAudio (buffer, original));
        EXPECT_EQ (t.processor.fftProcessor.getNumSamplesReady(), 0) << "freeze " << freeze;
    }
}

TEST (AudioPluginAudioProcessor, StereoIsAnalysedAsTheAverageAndMonoDirectly)
{
    // A sine of amplitude A centred on bin 43 (43 x 48000 / 2048 Hz) reads A x 2047 / 2048
    // with the default FFT size of 2048. Left and right of each case, in multiples of the sine,
    // and the average's amplitude.
    struct Case
    {
        float left, right, average;
    };

    for (const auto& c : { Case { 1.0f, -1.0f, 0.0f }, Case { 1.0f, 1.0f, 1.0f }, Case { 1.0f, 0.0f, 0.5f }, Case { 0.8f, 0.4f, 0.6f } })
    {
        PreparedProcessor stereo (48000.0, 2048, 2);
        juce::AudioBuffer<float> b (2, 2047);
        for (int i = 0; i < 2047; ++i)
        {
            const float s = (float) std::sin (twoPi * 43.0 * i / 2048.0);
            b.setSample (0, i, c.left * s);
            b.setSample (1, i, c.right * s);
        }
        stereo.processor.processBlock (b, stereo.midi);
        stereo.processor.fftProcessor.applyPendingSettings();
        auto frames = stereo.drainFrames (2047);
        ASSERT_EQ (frames.size(), 1u);
        EXPECT_NEAR (frames[0].bins[43].magnitude, c.average * 2047.0 / 2048.0, 2.0e-4) << c.left << " and " << c.right;
        if (c.average == 0.0f)
            for (const auto& bin : frames[0].bins)
                ASSERT_EQ (bin.magnitude, 0.0f);
    }

    PreparedProcessor mono (48000.0, 2048, 1);
    juce::AudioBuffer<float> m (1, 2047);
    for (int i = 0; i < 2047; ++i)
        m.setSample (0, i, (float) std::sin (twoPi * 43.0 * i / 2048.0));
    mono.processor.processBlock (m, mono.midi);
    mono.processor.fftProcessor.applyPendingSettings();
    const auto frames = mono.drainFrames (2047);
    ASSERT_EQ (frames.size(), 1u);
    EXPECT_NEAR (frames[0].bins[43].magnitude, 2047.0 / 2048.0, 2.0e-4);
}

TEST (AudioPluginAudioProcessor, FftSizeParameterRequestsTheWindowLength)
{
    struct Case
    {
        int index;
        int windowLength;
    };
    const Case cases[] = { { 0, 255 }, { 3, 2047 }, { 5, 8191 }, { 6, 8191 }, { 9, 8191 } };

    for (const auto& c : cases)
    {
        PreparedProcessor t;
        auto* p = t.processor.apvts.getParameter ("fftSize");
        p->setValueNotifyingHost ((float) c.index / 9.0f);
        auto buffer = noiseBuffer (2, 64, 1);
        t.processor.processBlock (buffer, t.midi);
        t.processor.fftProcessor.applyPendingSettings();
        EXPECT_EQ (t.processor.fftProcessor.getWindowLength(), c.windowLength) << "index " << c.index;
    }
}

// Each bad block: the audio comes back untouched (or cleared where there is
// nothing to pass), nothing crashes, and no frame carries a non-finite value.
TEST (AudioPluginAudioProcessor, BadBlocksPassUntouched)
{
    struct Case
    {
        const char* what;
        double rate;
        int channels;
        int samples;
        float special;
        bool changeFftEveryBlock;
    };
    const Case cases[] = {
        { "empty block", 48000.0, 2, 0, 0.0f, false },
        { "one sample", 48000.0, 2, 1, 0.0f, false },
        { "odd size", 44100.0, 2, 333, 0.0f, false },
        { "larger than the sample queue", 48000.0, 2, 200000, 0.0f, false },
        { "mono", 48000.0, 1, 777, 0.0f, false },
        { "NaN", 48000.0, 2, 512, std::numeric_limits<float>::quiet_NaN(), false },
        { "infinity", 48000.0, 2, 512, std::numeric_limits<float>::infinity(), false },
        { "denormal", 48000.0, 2, 512, 1.0e-40f, false },
        { "8 kHz", 8000.0, 2, 512, 0.0f, false },
        { "384 kHz", 384000.0, 2, 512, 0.0f, false },
        { "FFT size changed every block", 48000.0, 2, 300, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        PreparedProcessor t (c.rate, 512, c.channels);
        auto* fftSize = t.processor.apvts.getParameter ("fftSize");

        for (int block = 0; block < 12; ++block)
        {
            if (c.changeFftEveryBlock)
                fftSize->setValueNotifyingHost ((float) (block % 10) / 9.0f);

            auto buffer = noiseBuffer (c.channels, c.samples, (unsigned) block);
            if (c.samples > 10)
                for (int ch = 0; ch < c.channels; ++ch)
                    buffer.setSample (ch, 7, c.special != 0.0f ? c.special : buffer.getSample (ch, 7));
            const auto original = buffer;

            t.processor.processBlock (buffer, t.midi);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.samples; ++i)
                {
                    const auto a = buffer.getSample (ch, i), b = original.getSample (ch, i);
                    ASSERT_TRUE (a == b || (std::isnan (a) && std::isnan (b))) << c.what;
                }

            t.processor.fftProcessor.applyPendingSettings();
            for (const auto& f : t.drainFrames (256))
                for (const auto& bin : f.bins)
                    ASSERT_TRUE (std::isfinite (bin.magnitude) && std::isfinite (bin.timeOffset)
                                 && std::isfinite (bin.frequencyOffset))
                        << c.what;
        }
    }
}

TEST (AudioPluginAudioProcessor, NoChannelsOrNoSampleRateClearsTheBlock)
{
    AudioPluginAudioProcessor p;
    p.fftProcessor.stopThread (1000);
    p.analysisSuspended = false;
    juce::MidiBuffer midi;

    // Never prepared: the sample rate is 0.
    auto buffer = noiseBuffer (2, 64, 2);
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    juce::AudioBuffer<float> none (0, 64);
    p.processBlock (none, midi);
    EXPECT_EQ (p.fftProcessor.getNumSamplesReady(), 0);
}

TEST (AudioPluginAudioProcessor, ExtraOutputChannelsGetACopyOfChannelZero)
{
    // The plug-in only accepts equal layouts; a host that forces one input and
    // two outputs anyway gets channel 0 on both.
    struct AnyLayout : AudioPluginAudioProcessor
    {
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    };
    AnyLayout p;
    p.fftProcessor.stopThread (1000);
    p.setPlayConfigDetails (1, 2, 48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    p.analysisSuspended = false;

    auto buffer = noiseBuffer (2, 256, 9);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * 256), 0);
}

TEST (AudioPluginAudioProcessor, BypassBeforePrepareOrWithMoreChannelsPassesThrough)
{
    AudioPluginAudioProcessor p;
    juce::MidiBuffer midi;
    auto buffer = noiseBuffer (2, 128, 4);
    auto original = buffer;
    p.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (sameAudio (buffer, original));

    p.setPlayConfigDetails (1, 1, 44100.0, 128);
    p.prepareToPlay (44100.0, 128);
    auto wide = noiseBuffer (4, 128, 6);
    original = wide;
    p.processBlockBypassed (wide, midi);
    EXPECT_TRUE (sameAudio (wide, original));
}

namespace
{
struct alignas (64) CacheLineAligned
{
    float values[16];
};

// Where the allocations go, so that the compiler cannot drop a new-expression whose result
// is never used.
void* volatile allocationSink = nullptr;
} // namespace

TEST (AllocationCounter, CountsEveryFormOfNew)
{
    struct Case
    {
        const char* name;
        void (*allocateAndFree)();
    };
    const Case cases[] = {
        { "new", [] { auto* p = new int (1); allocationSink = p; delete p; } },
        { "new[]", [] { auto* p = new int[8]; allocationSink = p; delete[] p; } },
        { "nothrow new", [] { auto* p = new (std::nothrow) int (1); allocationSink = p; delete p; } },
        { "aligned new", [] { auto* p = new CacheLineAligned(); allocationSink = p; delete p; } },
        { "aligned new[]", [] { auto* p = new CacheLineAligned[4]; allocationSink = p; delete[] p; } },
        { "aligned nothrow new", [] { auto* p = new (std::nothrow) CacheLineAligned(); allocationSink = p; delete p; } },
        { "nothrow new[]", [] { auto* p = new (std::nothrow) int[8]; allocationSink = p; delete[] p; } },
        { "aligned nothrow new[]", [] { auto* p = new (std::nothrow) CacheLineAligned[2]; allocationSink = p; delete[] p; } },
        { "std::vector of aligned", [] { std::vector<CacheLineAligned> v (3); allocationSink = v.data(); } },
    };

    for (const auto& c : cases)
    {
        ScopedAllocationCounter counter;
        c.allocateAndFree();
        EXPECT_EQ (counter.count(), 1) << c.name;
    }

    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (allocationSink) % alignof (CacheLineAligned), 0u);
}

TEST (WaitCounter, CountsEveryFormOfWaiting)
{
    struct Case
    {
        const char* name;
        void (*wait)();
    };
    const Case cases[] = {
        { "std::mutex", [] { std::mutex m; const std::lock_guard<std::mutex> lock (m); } },
        { "juce::CriticalSection", [] { juce::CriticalSection c; const juce::ScopedLock lock (c); } },
        { "condition variable", [] { std::mutex m; std::condition_variable cv; std::unique_lock<std::mutex> lock (m); cv.wait_for (lock, std::chrono::microseconds (10)); } },
        { "juce::WaitableEvent", [] { juce::WaitableEvent e; e.signal(); e.wait (10); } },
        { "semaphore", [] { sem_t s; sem_init (&s, 0, 1); sem_wait (&s); sem_destroy (&s); } },
        { "sleep", [] { std::this_thread::sleep_for (std::chrono::microseconds (10)); } },
        { "juce::Thread::sleep", [] { juce::Thread::sleep (0); } },
        { "yield", [] { std::this_thread::yield(); } },
        { "shared mutex", [] { pthread_rwlock_t l = PTHREAD_RWLOCK_INITIALIZER; pthread_rwlock_rdlock (&l); pthread_rwlock_unlock (&l); } },
    };

    for (const auto& c : cases)
    {
        ScopedWaitCounter counter;
        c.wait();
        EXPECT_GE (counter.count(), 1) << c.name;
    }

    ScopedWaitCounter counter;
    std::atomic<int> flag { 0 };
    flag.store (1);
    EXPECT_EQ (counter.count(), 0) << "atomics are no waits";
}

// The host's audio thread runs blocks while "ana" analyses them, applies new sizes under the
// settings lock and the message thread changes the size and mode: a block allocates nothing
// and never calls anything through which it could be made to wait for another thread.
TEST (AudioPluginAudioProcessor, AudioThreadNeitherAllocatesNorWaits)
{
    PreparedProcessor t (48000.0, 512, 2);
    t.processor.fftProcessor.startThread (juce::Thread::Priority::highest);
    t.processor.fftProcessor.setHopSize (256);
    auto* fftSize = t.processor.apvts.getParameter ("fftSize");
    auto* mode = t.processor.apvts.getParameter ("mode");

    std::atomic<int> blocksDone { 0 };
    int allocations = 0, waits = 0;
    const char* firstWait = "none";

    std::thread audio ([&] {
        auto buffer = noiseBuffer (2, 512, 8);
        for (int block = 0; block < 2000; ++block)
        {
            {
                ScopedAllocationCounter allocationCounter;
                ScopedWaitCounter waitCounter;
                t.processor.processBlock (buffer, t.midi);
                allocations += allocationCounter.count();
                waits += waitCounter.count();
                if (waitCounter.count() > 0 && waits == waitCounter.count())
                    firstWait = waitCounter.first();
            }
            blocksDone = block + 1;
            std::this_thread::sleep_for (std::chrono::microseconds (50)); // as a host's callbacks come
        }
    });

    // Changes while blocks run: the audio thread meets new requests and a busy "ana".
    for (int change = 0; blocksDone < 2000; ++change)
    {
        fftSize->setValueNotifyingHost ((float) (change % 6) / 9.0f);
        mode->setValueNotifyingHost ((float) (change % 2));
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    audio.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (waits, 0) << "first: " << firstWait;
}

TEST (AudioPluginAudioProcessor, EngineStartsWithTheParameterDefaults)
{
    AudioPluginAudioProcessor p;
    EXPECT_EQ (p.imageBuilder.getFrequencyScale().getScaleType(), 1); // "Log"
    EXPECT_FALSE (p.imageBuilder.isScrollMode());
    EXPECT_EQ (p.imageBuilder.getFloorDb(), -100.0f);
    EXPECT_EQ (p.imageBuilder.getCeilingDb(), 0.0f);
    EXPECT_EQ (p.imageBuilder.getMinFrequency(), 0.0f);
    EXPECT_EQ (p.imageBuilder.getMaxFrequency(), 1.0f);
}

TEST (AudioPluginAudioProcessor, ParameterCallbacksReachTheImageBuilder)
{
    AudioPluginAudioProcessor p;
    auto set = [&] (const char* id, float value) {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    };

    set ("drawMode", 1.0f);
    set ("freqScale", 3.0f); // an empty entry: linear
    set ("minFreq", 25.0f);
    set ("floor", -20.0f);
    set ("ceiling", -60.0f);
    EXPECT_TRUE (p.imageBuilder.isScrollMode());
    EXPECT_EQ (p.imageBuilder.getFrequencyScale().getScaleType(), 0);
    EXPECT_NEAR (p.imageBuilder.getMinFrequency(), 0.25f, 1.0e-4f);
    EXPECT_NEAR (p.imageBuilder.getFloorDb(), -20.0f, 1.0e-3f); // unordered, as set
    EXPECT_NEAR (p.imageBuilder.getCeilingDb(), -60.0f, 1.0e-3f);
}

namespace
{
/** What the parameters feed in the engine, as numbers that must not change. */
std::vector<float> engineValues (const AudioPluginAudioProcessor& p)
{
    const auto v = p.getParameterValues();
    return { p.fftProcessor.floorGain.load(),
             p.imageBuilder.getFloorDb(),
             p.imageBuilder.getCeilingDb(),
             p.imageBuilder.getMinFrequency(),
             p.imageBuilder.getMaxFrequency(),
             p.imageBuilder.isScrollMode() ? 1.0f : 0.0f,
             (float) p.imageBuilder.getFrequencyScale().getScaleType(),
             v.mode, v.fftSize, v.hiDPI, v.freeze, v.drawMode, v.floor, v.ceiling, v.minFreq, v.maxFreq, v.speed, v.ruler, v.freqScale, v.colourMap };
}

/** The "value" texts of a state element's parameters, by id. */
std::map<juce::String, juce::String> savedValueTexts (const juce::XmlElement& state)
{
    std::map<juce::String, juce::String> texts;
    if (const auto* params = state.getChildByName ("PARAMS"))
        for (const auto* param : params->getChildWithTagNameIterator ("PARAM"))
            texts[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
    return texts;
}
} // namespace

// Hosts may hand a parameter a value that is not a number: VST3 hosts through setParamNormalized
// or automation (JUCE's wrapper passes it on as it comes), LV2 hosts on a control port (the
// wrapper scales it with the parameter's range first). Every parameter keeps the value it had;
// nothing the parameters feed (the engine, the callbacks the window binds, the state) is handed
// anything but numbers, so the project saved next restores every value exactly.
TEST (AudioPluginAudioProcessor, AParameterValueThatIsNoNumberChangesNothing)
{
    // A value away from the default for every parameter, in each one's own range.
    const std::map<juce::String, float> chosen {
        { "mode", 0.0f },
        { "fftSize", 4.0f },
        { "hiDPI", 1.0f },
        { "freeze", 1.0f },
        { "drawMode", 1.0f },
        { "floor", -60.5f },
        { "ceiling", -12.25f },
        { "minFreq", 2.5f },
        { "maxFreq", 87.5f },
        { "speed", 33.75f },
        { "ruler", 1.0f },
        { "freqScale", 0.0f },
        { "colourMap", 19.0f },
    };
    AudioPluginAudioProcessor p;
    ASSERT_EQ (p.getParameters().size(), (int) chosen.size());
    for (const auto& [id, value] : chosen)
    {
        auto* parameter = p.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::vector<float> heard;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
    for (const auto& entry : chosen)
        attachments.push_back (p.createParameterAttachment (entry.first, [&heard] (float value) { heard.push_back (value); }));
    vk::test::handlePendingMessages();

    const auto presetBefore = p.createStateXml (false)->toString();
    const auto engineBefore = engineValues (p);

    // A new instance takes the state saved now whole: every value exactly as saved ("freeze" is
    // locked, so the new instance keeps its own).
    const auto expectANewInstanceRestoresTheState = [&p] (const char* after) {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        AudioPluginAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());

        auto expected = savedValueTexts (*p.createStateXml (false));
        expected["freeze"] = "0.0";
        EXPECT_EQ (savedValueTexts (*restored.createStateXml (false)), expected) << "after " << after;
    };

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    for (auto* parameter : p.getParameters())
    {
        // As JUCE's VST3 wrapper sets it.
        parameter->setValueNotifyingHost (notANumber);

        // As JUCE's LV2 wrapper sets a control port's value.
        const auto scaled = dynamic_cast<juce::RangedAudioParameter&> (*parameter).convertTo0to1 (notANumber);
        if (scaled != parameter->getValue())
            parameter->setValueNotifyingHost (scaled);
    }
    vk::test::handlePendingMessages();

    EXPECT_EQ (p.createStateXml (false)->toString(), presetBefore);
    EXPECT_EQ (engineValues (p), engineBefore);
    for (auto value : heard)
        EXPECT_TRUE (std::isfinite (value)) << value;
    expectANewInstanceRestoresTheState ("values that are no numbers");

    // Typed text, read by each parameter: whatever the reading gives is a number in its range.
    for (auto* parameter : p.getParameters())
    {
        for (const auto* text : { "inf", "-inf", "1e999", "-1e999", "NaN", "-nan", "nan" })
        {
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f)
                << parameter->getName (100) << " after \"" << text << "\": " << parameter->getValue();
        }
    }
    vk::test::handlePendingMessages();
    for (auto value : heard)
        EXPECT_TRUE (std::isfinite (value)) << value;
    expectANewInstanceRestoresTheState ("typed texts");
}

TEST (AudioPluginAudioProcessor, PreferredColourMapSelectsTheStartMap)
{
    struct Case
    {
        const char* stored;
        int expectedIndex;
    };
    const Case cases[] = { { nullptr, 0 }, { "5", 4 }, { "1", 0 }, { "200", 127 }, { "junk", 0 } };

    for (const auto& c : cases)
    {
        vk::pluginCore::PluginGlobalSettings settings;
        auto& tree = settings.getTree();
        tree.removeProperty ("preferedMap", nullptr);
        if (c.stored != nullptr)
            tree.setProperty ("preferedMap", c.stored, nullptr);

        // As the plug-in's entry point makes it (this program has no entry point: no window).
        auto processor = std::make_unique<AudioPluginAudioProcessor>();
        processor->initialise();
        auto* colourMap = dynamic_cast<juce::AudioParameterChoice*> (processor->apvts.getParameter ("colourMap"));
        EXPECT_EQ (colourMap->getIndex(), c.expectedIndex) << (c.stored != nullptr ? c.stored : "(absent)");
        tree.removeProperty ("preferedMap", nullptr);
    }
}

namespace
{
/** The smallest window the framework takes, standing in for the plug-in's (which this program
    does not link). */
struct StandInEditor : vk::pluginCore::PluginEditor
{
    explicit StandInEditor (AudioPluginAudioProcessor& p) : PluginEditor (p), owner (p) {}
    SizeLimits getEditorSizeLimits() override { return { 100, 100, 1000, 1000 }; }
    double getFixedAspectRatio() override { return 0.0; }
    AudioPluginAudioProcessor& owner;
};

vk::pluginCore::PluginEditor* makeStandInEditor (AudioPluginAudioProcessor& p)
{
    return new StandInEditor (p);
}
} // namespace

TEST (AudioPluginAudioProcessor, WindowComesFromTheInstalledFactory)
{
    AudioPluginAudioProcessor first, second;

    // A program without the window (this one) gets none, rather than a crash.
    AudioPluginAudioProcessor::setEditorFactory (nullptr);
    EXPECT_EQ (first.createPluginEditor(), nullptr);

    // Installed later, the factory serves processors made before it, each with its own window.
    AudioPluginAudioProcessor::setEditorFactory (&makeStandInEditor);
    std::unique_ptr<vk::pluginCore::PluginEditor> editor (second.createPluginEditor());
    AudioPluginAudioProcessor::setEditorFactory (nullptr);

    const auto* standIn = dynamic_cast<const StandInEditor*> (editor.get());
    ASSERT_NE (standIn, nullptr);
    EXPECT_EQ (&standIn->owner, &second);
}
