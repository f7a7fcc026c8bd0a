#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vk::nure
{
/** Maps between a frequency in Hz and a vertical position from 0 (bottom, the
    lowest shown frequency) to 1 (top, the highest shown frequency).

    Two scale types: linear, and logarithmic with a linear part below 50 Hz (the
    knee), so that the range from the minimum up to 50 Hz takes at most one
    octave's worth of height. Frequency to position is a table lookup with one
    interpolation; position to frequency is computed directly.

    The range, the knee and the tables live in an immutable State. A range
    change builds a new State aside and swaps it in under a spin lock that is
    held only for a pointer copy, so a reader on another thread always sees one
    complete table, never one being rebuilt.
*/
class FrequencyScale
{
public:
    static constexpr float kneeFrequency = 50.0f;
    static constexpr float kneeClampFrequency = 25.0f;
    static constexpr int minimumTableSize = 1000;
    /** Ranges wider than this many hertz get tables with more than one hertz per point. */
    static constexpr int maximumTableSize = 1 << 21;
    /** Frequencies are kept inside 0 .. this value (a sanitised range never needs a larger table). */
    static constexpr float maximumFrequency = 10.0e6f;

    enum ScaleType
    {
        linear = 0,
        logarithmic = 1
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on "ima" after a range change and on the message thread after a type change. */
        virtual void frequencyScaleChanged() = 0;
    };

    /** One complete, immutable mapping: range, knee fields and both tables. */
    struct State
    {
        float minFrequency = 0.0f;
        float maxFrequency = 20000.0f;
        int tableSize = 0;
        std::vector<float> linearTable, logTable;
        bool hasLinearKnee = false;
        float kneePosition = 0.0f;
        float inverseKneePosition = 0.0f;
        float logSpan = 0.0f;
        float inverseLogSpan = 0.0f;

        /** Recomputes the knee fields from the range. */
        void updateKnee() noexcept;

        /** Recomputes tableSize and both tables; must follow updateKnee. */
        void buildTables();

        /** The frequency where the logarithmic type's linear part ends (hi when the whole range lies below the knee). */
        float getKneeTopFrequency() const noexcept;

        /** Inline: the image thread calls it for every placed bin of every frame. */
        float frequencyToPosition (float hz, int scaleType) const noexcept;
        float positionToFrequency (float position, int scaleType) const noexcept;
    };

    /** Range 0 to 20000 Hz, linear. */
    FrequencyScale();

    //==============================================================================
    /** Any thread. Uses the state current at the call. */
    float frequencyToPosition (float hz) const noexcept;

    /** Any thread. Uses the state current at the call. */
    float positionToFrequency (float position) const noexcept;

    /** Any thread. The current complete state; callers that map many values
        (row rendering, ruler labels) take it once and map through it. */
    std::shared_ptr<const State> getState() const;

    /** Any thread. 0 linear, 1 logarithmic; other values make both mappings return 0. */
    int getScaleType() const noexcept { return scaleType.load (std::memory_order_relaxed); }

    /** Any thread. Values of the current state. */
    float getMinFrequency() const { return getState()->minFrequency; }
    float getMaxFrequency() const { return getState()->maxFrequency; }
    int getTableSize() const { return getState()->tableSize; }

    //==============================================================================
    /** Image thread "ima" (or any single writer thread). Non-finite values count
        as 0; values are kept inside 0 .. maximumFrequency. When that range is
        approximately the one in use, nothing happens and false is returned;
        otherwise the range is stored, knee and tables are rebuilt aside and
        swapped in, the listeners are notified on the calling thread, and true is
        returned. */
    bool setRange (float minHz, float maxHz);

    /** Message thread: stores the type; when it changed, notifies the listeners
        on the calling thread and returns true. The tables are not rebuilt. */
    bool setScaleType (int newType);

    /** Any thread. Listeners are called without any lock held, so a listener may
        wait for another thread (or add and remove listeners) in its callback.
        A listener must remove itself before it is destroyed: no call reaches it
        once removeListener has returned, which waits for a call to it that is
        running on another thread at that moment. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    void notifyListeners();

    // The listeners, and the calls running on each thread (listener, thread),
    // guarded by listenerLock, which is never held while a listener is called.
    std::mutex listenerLock;
    std::condition_variable callFinished;
    std::vector<Listener*> listeners;
    std::vector<std::pair<Listener*, std::thread::id>> runningCalls;

    std::atomic<int> scaleType { linear };

    mutable juce::SpinLock stateLock; // held only to copy or swap the pointer
    std::shared_ptr<const State> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyScale)
};

//==============================================================================
inline float FrequencyScale::State::frequencyToPosition (float hz, int type) const noexcept
{
    const auto lo = minFrequency;
    const auto hi = maxFrequency;

    if (! (hi > lo) || tableSize < 2)
        return 0.0f;

    const float* table = nullptr;

    if (type == linear)
        table = linearTable.data();
    else if (type == logarithmic)
        table = logTable.data();
    else
        return 0.0f;

    const auto n = tableSize;
    const auto x = (hz - lo) * ((float) (n - 1) / (hi - lo));

    if (std::isnan (x))
        return 0.0f;

    if (x >= (float) (n - 1))
        return 1.0f;

    // Below one step under the minimum both neighbours lie outside the table and read 0
    // (this also keeps the conversion to int in range).
    if (x <= -1.0f)
        return 0.0f;

    const auto i = (int) x; // truncates towards zero: within the first step below lo, i is 0 and t negative
    const auto t = x - (float) i;

    // -1 < x < n - 1 here, so 0 <= i <= n - 2: both neighbours lie inside the table.
    const auto ea = table[i];
    const auto eb = table[i + 1];
    return ea + t * (eb - ea);
}
} // namespace vk::nure
