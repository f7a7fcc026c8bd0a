#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>

namespace vk::nure
{
/** Lock-free hand-over of display images from one producer thread ("ima") to
    one consumer thread (the view's paint on the message thread).

    Three slots: the producer draws only into the slot it holds, the consumer
    reads only the slot it holds, and the third waits in between. Publishing
    swaps the producer's slot with the waiting one and marks it fresh; taking
    swaps the consumer's slot with a fresh waiting one. Images are never copied
    at the hand-over; when the producer publishes twice before the consumer
    takes one, only the newest is shown.

    A slot's image may be larger than the picture it holds (the producer keeps
    room to update it incrementally); the picture is the slot's pictureArea.
*/
class ImageTripleBuffer
{
public:
    struct Slot
    {
        juce::Image image;                ///< pixels; null until the producer first fills the slot
        juce::Rectangle<int> pictureArea; ///< the part of image that is the published picture

        /** The part of the picture (its own coordinates, origin at pictureArea's top-left) that
            differs from the picture the consumer took before (the union over pictures it never
            took); the whole picture when that is not known. Empty when nothing changed. */
        juce::Rectangle<int> changedArea;

        // What the image holds, as the producer last left it (producer's own bookkeeping).
        std::uint64_t contentGeneration = 0; ///< 0: nothing usable
        int layout = 0;
        std::int64_t firstColumn = 0;
        std::int64_t filledUpTo = 0;
    };

    ImageTripleBuffer() = default;

    /** Producer thread. The slot to draw into; it stays the producer's until publish(). */
    Slot& getProducerSlot() noexcept { return slots[(size_t) (producerSlot.load (std::memory_order_relaxed) >> 1)].slot; }

    /** Producer thread. Hands the producer's slot over as the newest picture and
        takes back the waiting slot (fresh or not) as the next one to draw into. */
    void publish() noexcept;

    /** Producer thread. Whether the last published picture still waits for the consumer. (When
        the consumer takes it at the same moment the answer may be a stale true: the producer then
        marks more as changed than it needs to, never less.) */
    bool isPublishedPictureWaiting() const noexcept { return (sharedSlot.load (std::memory_order_acquire) & freshBit) != 0; }

    /** Consumer thread. Takes the newest picture when one was published since
        the last take; returns true when it did. */
    bool acquireNewest() noexcept;

    /** Consumer thread. The slot the consumer holds. */
    const Slot& getConsumerSlot() const noexcept { return slots[(size_t) (consumerSlot.load (std::memory_order_relaxed) >> 1)].slot; }

    /** Consumer thread. The picture of the consumer's slot (a null image before
        the first publication). It shares the slot's pixels: use it before the
        next acquireNewest(). */
    juce::Image getConsumerImage() const;

private:
    static constexpr int freshBit = 1;

    struct alignas (128) AlignedSlot
    {
        Slot slot;
    };

    // Slot indices, shifted left by one; bit 0 of sharedSlot is the fresh bit.
    AlignedSlot slots[3];
    alignas (128) std::atomic<int> producerSlot { 0 << 1 };
    alignas (128) std::atomic<int> sharedSlot { 1 << 1 };
    alignas (128) std::atomic<int> consumerSlot { 2 << 1 };

    JUCE_DECLARE_NON_COPYABLE (ImageTripleBuffer)
};
} // namespace vk::nure
