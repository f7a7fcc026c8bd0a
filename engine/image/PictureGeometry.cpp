/*
 * Picks the frequency scale's table for the scale type and checks that it can be interpolated.
 */
#include "engine/image/PictureGeometry.h"

namespace vk::nure
{
const float* PictureGeometry::getTable() const noexcept
{
    if (scale == nullptr)
        return nullptr;
    if (scaleType == FrequencyScale::linear)
        return scale->linearTable.data();
    if (scaleType == FrequencyScale::logarithmic)
        return scale->logTable.data();
    return nullptr;
}

bool PictureGeometry::hasUsableTable() const noexcept
{
    // getTable returns null without a scale, so scale is dereferenced only after that check has
    // passed.
    return getTable() != nullptr && scale->maxFrequency > scale->minFrequency && scale->tableSize >= 2;
}
} // namespace vk::nure
