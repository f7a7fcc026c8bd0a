#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vk::pluginCore
{
/** A process-wide object of type T, created on first demand and destroyed with its last owner.

    Every caller of getSharedData() receives the same live instance; the holder itself only
    keeps a weak pointer, so the instance dies when the last returned pointer goes, and the
    next request builds a fresh one. Used for objects that all plug-in instances of a module
    share: the global settings store, default look-and-feels and their fonts.

    T must be default-constructible. Each module that includes this header has its own holder
    per type (the holder is a function-local static, created thread-safely on first use).
*/
template <typename T>
class SharedInstanceHolder
{
public:
    /** Returns the live instance, creating it if none exists.

        Any thread may call this. Lookup and creation happen under one spin lock, so two
        threads never create two instances. If T's constructor throws, the lock is released,
        nothing is cached and the exception passes on.
    */
    static std::shared_ptr<T> getSharedData()
    {
        return getHolder().getOrCreate();
    }

private:
    SharedInstanceHolder() = default;

    static SharedInstanceHolder& getHolder()
    {
        static SharedInstanceHolder holder;
        return holder;
    }

    std::shared_ptr<T> getOrCreate()
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);

        if (auto existing = cache.lock())
            return existing;

        // Not make_shared: its single allocation would keep the dead object's memory
        // alive for as long as the weak cache points at the control block.
        std::shared_ptr<T> created (new T());
        cache = created;
        return created;
    }

    juce::SpinLock lock;
    std::weak_ptr<T> cache;

    JUCE_DECLARE_NON_COPYABLE (SharedInstanceHolder)
};
} // namespace vk::pluginCore
