/*
 * Moves slot indices through the atomic sharedSlot so that producer and consumer each own one
 * slot, and its fresh bit tells the consumer that a newer picture waits.
 */
#include "engine/image/ImageTripleBuffer.h"

namespace vk::nure
{
void ImageTripleBuffer::publish() noexcept
{
    const auto mine = producerSlot.load (std::memory_order_relaxed);
    // If the consumer never took the waiting slot, the producer gets that unseen picture back to
    // draw over, so only the newest is shown.
    const auto previous = sharedSlot.exchange (mine | freshBit, std::memory_order_acq_rel);
    producerSlot.store (previous & ~freshBit, std::memory_order_relaxed);
}

bool ImageTripleBuffer::acquireNewest() noexcept
{
    if ((sharedSlot.load (std::memory_order_acquire) & freshBit) == 0)
        return false;

    const auto mine = consumerSlot.load (std::memory_order_relaxed);
    const auto previous = sharedSlot.exchange (mine, std::memory_order_acq_rel);
    consumerSlot.store (previous & ~freshBit, std::memory_order_relaxed);
    return true;
}

juce::Image ImageTripleBuffer::getConsumerImage() const
{
    const auto& slot = getConsumerSlot();

    if (! slot.image.isValid() || slot.pictureArea.isEmpty())
        return {};

    if (slot.pictureArea == slot.image.getBounds())
        return slot.image;

    return slot.image.getClippedImage (slot.pictureArea);
}
} // namespace vk::nure
