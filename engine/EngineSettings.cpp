/*
 * Turns the thirteen parameter values into engine settings and writes them into an FFTProcessor
 * and a SpectrogramImageBuilder. Each static translator maps one float parameter to one setting,
 * and the constructor runs them once into plain fields. The apply methods then push those fields:
 * the per-block trio as relaxed atomic stores, the rest on the message thread, which they assert.
 * applyAll runs every step in turn for an engine whose threads the caller drives.
 */
#include "engine/EngineSettings.h"

#include "engine/analysis/FFTProcessor.h"
#include "engine/colour/ColourMap.h"
#include "engine/colour/ColourMapNames.h"
#include "engine/image/SpectrogramImageBuilder.h"
#include "framework/ThreadRules.h"

#include <cmath>

namespace vk::nure
{
namespace
{
// Indexed by the rounded, clamped choice, so the table's six entries cover every float a choice
// can hold.
constexpr int fftSizes[] = { 256, 512, 1024, 2048, 4096, 8192 };
} // namespace

int EngineSettings::fftSizeForChoice (float choice) noexcept
{
    // The choice is rounded, then clamped into 0..5. For example, 2.6 gives index 3 and 2048, 7
    // clamps to 5 and gives 8192, and -0.4 rounds to 0 and gives 256.
    return fftSizes[juce::jlimit (0, 5, juce::roundToInt (choice))];
}

bool EngineSettings::isEnhancedChoice (float choice) noexcept
{
    // Any rounded value but 0 counts as enhanced, so 0.4 is Classic and -1 is enhanced.
    return juce::roundToInt (choice) != 0;
}

bool EngineSettings::isOn (float switchValue) noexcept
{
    return switchValue >= 0.5f;
}

bool EngineSettings::isHiDPIChoice (float choice) noexcept
{
    // Only a rounded value above 0 asks for "2x"; negative values stay normal.
    return juce::roundToInt (choice) > 0;
}

int EngineSettings::colourMapIndexForChoice (float choice) noexcept
{
    const auto oneBased = juce::roundToInt (choice + 1.0f);
    // Shifting by one before rounding lets the range test reject anything that rounds below index
    // 0. Choice 5 gives 6 and map 5, -0.7 gives 0 and map 0, and choices past numColourMaps fall
    // back to map 0 as well.
    return (oneBased >= 1 && oneBased <= numColourMaps) ? oneBased - 1 : 0;
}

float EngineSettings::floorGainFor (float floorDb, float ceilingDb) noexcept
{
    const auto lo = juce::jmin (floorDb, ceilingDb);
    // The lower level wins even when floor and ceiling are swapped. For example, -100 dB gives
    // 10^-5, while -140 dB or less gives exactly 0.
    return lo > -140.0f ? std::pow (10.0f, lo * 0.05f) : 0.0f;
}

EngineSettings::EngineSettings() noexcept
    : EngineSettings (Parameters {})
{
}

// windowLength reads fftSize, which works only because fftSize is declared, and so initialised,
// before it. Percent ranges become fractions, so maxFreq 100 gives 1.0.
EngineSettings::EngineSettings (const Parameters& p) noexcept
    : fftSize (fftSizeForChoice (p.fftSize)),
      windowLength (fftSize - 1),
      enhanced (isEnhancedChoice (p.mode)),
      freeze (isOn (p.freeze)),
      floorGain (floorGainFor (p.floor, p.ceiling)),
      scroll (juce::roundToInt (p.drawMode) == 1),
      scaleType (juce::roundToInt (p.freqScale) == 1 ? 1 : 0), // the empty choices give the linear scale
      floorDb (p.floor),
      ceilingDb (p.ceiling),
      minFrequency (p.minFreq * 0.01f),
      maxFrequency (p.maxFreq * 0.01f),
      colourMapIndex (colourMapIndexForChoice (p.colourMap)),
      speed (p.speed),
      hiDPI (isHiDPIChoice (p.hiDPI))
{
}

AnalysisRhythm EngineSettings::getRhythm (double sampleRate) const noexcept
{
    return AnalysisRhythm::compute (speed, enhanced, fftSize, sampleRate, hiDPI);
}

//==============================================================================
void EngineSettings::applyBlockParameters (FFTProcessor& analysis, float fftSizeChoice, float freezeValue, float modeChoice) noexcept
{
    analysis.setWindowLength (fftSizeForChoice (fftSizeChoice) - 1); // does nothing when that length is in use

    // Plain stores: "ana" reads each flag once per hop and needs no ordering with anything else.
    analysis.freeze.store (isOn (freezeValue), std::memory_order_relaxed);
    analysis.enhanced.store (isEnhancedChoice (modeChoice), std::memory_order_relaxed);
}

void EngineSettings::applyBlockSettings (FFTProcessor& analysis) const noexcept
{
    // The same three writes as applyBlockParameters, from the values translated once in the
    // constructor.
    analysis.setWindowLength (windowLength);
    analysis.freeze.store (freeze, std::memory_order_relaxed);
    analysis.enhanced.store (enhanced, std::memory_order_relaxed);
}

void EngineSettings::applyLevelsAndImage (FFTProcessor& analysis, SpectrogramImageBuilder& builder) const
{
    NURE_ASSERT_MESSAGE_THREAD();
    analysis.floorGain.store (floorGain);
    builder.setScrollMode (scroll);
    builder.setFrequencyScaleType (scaleType);
    builder.setFloorDb (floorDb);
    builder.setCeilingDb (ceilingDb);
    builder.setMinFrequency (minFrequency);
    builder.setMaxFrequency (maxFrequency);
}

void EngineSettings::applyColourMap (SpectrogramImageBuilder& builder) const
{
    applyColourMap (builder, colourMapIndex);
}

void EngineSettings::applyColourMap (SpectrogramImageBuilder& builder, int mapIndex)
{
    NURE_ASSERT_MESSAGE_THREAD();
    // A new ColourMap is built only when none is set or its mapIndex differs, so repeated calls
    // with an unchanged choice cost one comparison.
    const auto current = builder.getColourMap();

    // The map is built outside the builder's lock; "ima" keeps rendering with its own copy of
    // the previous one until it lets go.
    if (current == nullptr || current->mapIndex != mapIndex)
        builder.setColourMap (std::make_unique<ColourMap> (mapIndex));
}

AnalysisRhythm EngineSettings::applyRhythm (FFTProcessor& analysis, SpectrogramImageBuilder& builder, double sampleRate) const
{
    NURE_ASSERT_MESSAGE_THREAD();
    const auto rhythm = getRhythm (sampleRate);

    // The rhythm is returned even when hop 0 left the engine untouched.
    if (rhythm.hopSize > 0)
    {
        analysis.setHopSize (rhythm.hopSize);
        builder.setFramesPerColumn (rhythm.framesPerColumn);
    }

    return rhythm;
}

void EngineSettings::applyImageSize (SpectrogramImageBuilder& builder, int viewWidth, int viewHeight) const
{
    NURE_ASSERT_MESSAGE_THREAD();
    // View size times getImageScale: a 400 x 300 view gives an 800 x 600 image with "2x".
    builder.setImageSize (viewWidth * getImageScale(), viewHeight * getImageScale());
}

void EngineSettings::applyAll (FFTProcessor& analysis, SpectrogramImageBuilder& builder, double sampleRate,
                               int viewWidth, int viewHeight) const
{
    // The calls below assert the message thread, so applyAll must run there too. applyRhythm takes
    // the rate from its argument, not from this store.
    analysis.sampleRate.store (sampleRate);
    applyBlockSettings (analysis);
    applyLevelsAndImage (analysis, builder);
    applyColourMap (builder);
    applyRhythm (analysis, builder, sampleRate);
    applyImageSize (builder, viewWidth, viewHeight);
}
} // namespace vk::nure
