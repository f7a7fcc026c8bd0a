#include "engine/image/BinRowSteps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vk::nure
{
namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();

/** The table coordinate of a frequency, as FrequencyScale::State::frequencyToPosition computes it. */
float tableCoordinate (const FrequencyScale::State& scale, float f) noexcept
{
    return (f - scale.minFrequency) * ((float) (scale.tableSize - 1) / (scale.maxFrequency - scale.minFrequency));
}
} // namespace

int BinRowSteps::rowFor (const FrequencyScale::State& scale, int scaleType, float lastRow, float f) noexcept
{
    return juce::roundToInt (lastRow * (1.0f - scale.frequencyToPosition (f, scaleType)));
}

bool BinRowSteps::sameLayout (const PictureGeometry& g, int fftSize, double sampleRate, int bins) const noexcept
{
    // A scale's tables follow from its range alone, so equal ranges mean equal rows.
    return valid && g.scale != nullptr && currentHasScale
           && g.scale->minFrequency == currentMin && g.scale->maxFrequency == currentMax
           && g.scale->tableSize == currentTableSize
           && g.scaleType == current.scaleType && fftSize == currentFftSize
           && sampleRate == currentRate && bins == currentBins && g.binHz == current.binHz
           && g.lowHz == current.lowHz && g.highHz == current.highHz && g.rows == current.rows;
}

void BinRowSteps::updateCellOrder (const PictureGeometry& geometry)
{
    const auto& scale = *geometry.scale;

    if (orderSize == scale.tableSize && orderType == geometry.scaleType
        && orderMin == scale.minFrequency && orderMax == scale.maxFrequency)
        return;

    orderMin = scale.minFrequency;
    orderMax = scale.maxFrequency;
    orderSize = scale.tableSize;
    orderType = geometry.scaleType;

    // Cell i holds the table coordinates [i, i + 1). The position there is
    // e0 + t x (e1 - e0): it never falls inside the cell when e1 - e0 is not
    // negative, and the cell hands over in order when its value just below
    // i + 1 is not above e1, the value at i + 1.
    const auto* table = geometry.getTable();
    const auto n = scale.tableSize;
    disorderedBefore.assign ((size_t) n + 1, 0);

    for (int i = 0; i < n; ++i)
    {
        bool inOrder = false;

        if (i + 1 < n)
        {
            const auto e0 = table[i], e1 = table[i + 1];
            const auto t = std::nextafter ((float) (i + 1), 0.0f) - (float) i;
            inOrder = e1 - e0 >= 0.0f && e0 + t * (e1 - e0) <= e1;
        }

        disorderedBefore[(size_t) i + 1] = disorderedBefore[(size_t) i] + (inOrder ? 0 : 1);
    }
}

bool BinRowSteps::rowsFallAcross (float xLow, float xHigh) const noexcept
{
    // Inside the table only (the ends of the range have rules of their own).
    if (! (xLow >= 0.0f && xHigh < (float) (orderSize - 1)))
        return false;

    const auto first = (int) xLow, last = (int) xHigh;
    return disorderedBefore[(size_t) last + 1] == disorderedBefore[(size_t) first];
}

void BinRowSteps::update (const PictureGeometry& geometry, int fftSize, double sampleRate, int bins)
{
    if (sameLayout (geometry, fftSize, sampleRate, bins))
        return;

    rememberLayout (geometry, fftSize, sampleRate, bins);
    clearSteps (bins);

    const auto binHz = geometry.binHz;

    if (! geometry.hasUsableTable() || geometry.binCentres == nullptr
        || ! (geometry.getLastRow() >= 0.0f) || ! (binHz > 0.0f && binHz < infinity))
        return; // every row comes from the table, or from the rule itself

    updateCellOrder (geometry);

    const BinRange range (geometry);
    const auto numBins = std::max (0, bins);
    const auto groups = (int) groupsWithSteps.size();

    for (int g = 0; g < groups; ++g)
    {
        bool usable = true;

        for (int j = g * groupSize; j < std::min (numBins, (g + 1) * groupSize) && usable; ++j)
            usable = findSteps (geometry, range, j);

        if (usable)
        {
            groupsWithSteps[(size_t) g] = 1;
            ++numGroupsWithSteps;
        }
    }
}

void BinRowSteps::rememberLayout (const PictureGeometry& geometry, int fftSize, double sampleRate, int bins) noexcept
{
    current = geometry;
    current.scale = nullptr; // not kept: its range stands for it
    currentFftSize = fftSize;
    currentRate = sampleRate;
    currentBins = bins;
    currentHasScale = geometry.scale != nullptr;
    currentMin = currentHasScale ? geometry.scale->minFrequency : 0.0f;
    currentMax = currentHasScale ? geometry.scale->maxFrequency : 0.0f;
    currentTableSize = currentHasScale ? geometry.scale->tableSize : 0;
    valid = true;
}

void BinRowSteps::clearSteps (int numBins)
{
    const auto bins = std::max (0, numBins);
    const auto groups = (bins + groupSize - 1) / groupSize;
    const auto padded = (size_t) groups * groupSize;
    baseRows.assign (padded, -1);
    firstSteps.assign (padded, infinity);
    secondSteps.assign (padded, infinity);
    groupsWithSteps.assign ((size_t) groups, 0);
    numGroupsWithSteps = 0;
}

BinRowSteps::BinRange::BinRange (const PictureGeometry& geometry) noexcept
    // The offsets that pass (strictly within +-binHz) and the frequencies that pass
    // (strictly within the shown range); NaN bounds let nothing pass.
    : lowestOffset (std::nextafter (-geometry.binHz, 0.0f)),
      highestOffset (std::nextafter (geometry.binHz, 0.0f)),
      lowestFrequency (std::nextafter (geometry.lowHz, infinity)),
      highestFrequency (std::nextafter (geometry.highHz, -infinity)),
      usable (! std::isnan (geometry.lowHz) && ! std::isnan (geometry.highHz))
{
}

bool BinRowSteps::findSteps (const PictureGeometry& geometry, const BinRange& range, int j)
{
    if (j == 0 || ! range.usable)
        return true; // never placed: the base row -1 lies outside every picture

    const auto& scale = *geometry.scale;
    const auto centre = geometry.binCentres[j];
    const auto fLow = std::max (centre + range.lowestOffset, range.lowestFrequency);
    const auto fHigh = std::min (centre + range.highestOffset, range.highestFrequency);

    if (! (fLow <= fHigh))
        return true; // no frequency of this bin is shown

    if (! (fLow > 0.0f) || ! rowsFallAcross (tableCoordinate (scale, fLow), tableCoordinate (scale, fHigh)))
        return false;

    const auto lastRow = geometry.getLastRow();
    const auto row = [&] (float f) { return rowFor (scale, geometry.scaleType, lastRow, f); };
    const auto top = row (fLow);
    const auto drop = top - row (fHigh);

    if (drop < 0 || drop > maximumSteps)
        return false;

    baseRows[(size_t) j] = top;

    for (int step = 1; step <= drop; ++step)
    {
        // The lowest frequency whose row is top - step: positive floats are
        // ordered as their bit patterns.
        auto below = std::bit_cast<std::uint32_t> (fLow);
        auto reached = std::bit_cast<std::uint32_t> (fHigh);

        while (reached - below > 1)
        {
            const auto middle = below + (reached - below) / 2;
            (row (std::bit_cast<float> (middle)) <= top - step ? reached : below) = middle;
        }

        (step == 1 ? firstSteps : secondSteps)[(size_t) j] = std::bit_cast<float> (reached);
    }

    return true;
}
} // namespace vk::nure
