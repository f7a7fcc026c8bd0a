/*
 * Renders a whole sample buffer offline into one spectrogram picture. Options start from the
 * parameters' defaults and convert back into a parameter set. render builds its own FFTProcessor
 * and SpectrogramImageBuilder without running their threads and applies the settings. It then
 * alternates pushing a block of samples, analysing it and running one builder pass, and finally
 * copies the newest published picture.
 */
#include "engine/image/SpectrogramImageRenderer.h"

#include "engine/EngineSettings.h"
#include "engine/analysis/FFTProcessor.h"
#include "engine/image/SpectrogramImageBuilder.h"

#include <cmath>

namespace vk::nure
{
SpectrogramImageRenderer::Options::Options() noexcept
{
    // The parameters' defaults, in the options' terms.
    const EngineSettings::Parameters parameters;
    const EngineSettings defaults (parameters);
    enhanced = defaults.enhanced;
    fftSize = defaults.fftSize;
    scaleType = defaults.scaleType;
    scroll = defaults.scroll;
    speed = defaults.speed;
    floorDb = defaults.floorDb;
    ceilingDb = defaults.ceilingDb;
    minFreqPercent = parameters.minFreq;
    maxFreqPercent = parameters.maxFreq;
    mapIndex = defaults.colourMapIndex;
    hiDPI = defaults.hiDPI;
}

EngineSettings::Parameters SpectrogramImageRenderer::Options::toParameters() const noexcept
{
    EngineSettings::Parameters p;
    p.mode = enhanced ? 1.0f : 0.0f;
    // The size becomes an index, log2 minus 8, limited to 0..5: 2048 gives 11 - 8 = 3, 8192 gives
    // 5, and sizes below 256 count as 256, giving 0.
    p.fftSize = (float) juce::jlimit (0, 5, juce::roundToInt (std::log2 ((double) juce::jmax (256, fftSize))) - 8);
    p.hiDPI = hiDPI ? 1.0f : 0.0f;
    p.freeze = 0.0f;
    p.drawMode = scroll ? 1.0f : 0.0f;
    p.floor = floorDb;
    p.ceiling = ceilingDb;
    p.minFreq = minFreqPercent;
    p.maxFreq = maxFreqPercent;
    p.speed = speed;
    p.freqScale = (float) scaleType;
    p.colourMap = (float) mapIndex;
    return p;
}

juce::Image SpectrogramImageRenderer::render (const float* samples, int numSamples, const Options& options)
{
    FFTProcessor analysis;
    analysis.stopThread (1000); // driven below, on this thread

    SpectrogramImageBuilder builder (analysis);

    const auto settings = EngineSettings::fromParameters (options.toParameters());
    // A hop of zero or less yields no frames, so a null image is returned before any setting is
    // applied.
    if (settings.getRhythm (options.sampleRate).hopSize <= 0)
        return {};

    settings.applyAll (analysis, builder, options.sampleRate, options.width, options.height);
    // The settings are applied before hopSize is read for the block size.
    analysis.applyPendingSettings();

    // Blocks small enough that the frame queue never overflows between passes.
    const auto block = juce::jlimit (1, 4096, analysis.hopSize.load() * 8);

    // A hop of 512 gives blocks of 4096 samples (eight hops), larger hops are limited to 4096, and
    // the last block takes only the samples left.
    for (int start = 0; start < numSamples; start += block)
    {
        analysis.pushSamples (samples + start, std::min (block, numSamples - start));
        analysis.processPendingSamples();
        builder.processPass();
    }

    // Passes publish only when the publication interval is due, so the last columns may still be
    // unpublished here.
    builder.publishPending();
    const auto picture = builder.getNewestImage();
    // The picture shares the slot's pixels, which belong to the local builder, so a copy is
    // returned.
    return picture.isValid() ? picture.createCopy() : juce::Image();
}
} // namespace vk::nure
