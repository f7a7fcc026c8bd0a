// The one translation from the thirteen parameters to the engine: a table
// with a row per parameter, each row changing that parameter alone from its
// default and naming every engine setting it must change.
#include "engine/EngineSettings.h"
#include "engine/analysis/FFTProcessor.h"
#include "engine/image/SpectrogramImageBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using vk::nure::EngineSettings;

namespace
{
using Parameters = EngineSettings::Parameters;

/** Every engine setting, as text, so that a row can say exactly which ones change. */
std::map<std::string, std::string> describe (const EngineSettings& s, double rate)
{
    const auto rhythm = s.getRhythm (rate);
    return {
        { "fftSize", std::to_string (s.fftSize) },
        { "windowLength", std::to_string (s.windowLength) },
        { "enhanced", std::to_string (s.enhanced) },
        { "freeze", std::to_string (s.freeze) },
        { "floorGain", juce::String (s.floorGain, 9).toStdString() },
        { "scroll", std::to_string (s.scroll) },
        { "scaleType", std::to_string (s.scaleType) },
        { "floorDb", juce::String (s.floorDb).toStdString() },
        { "ceilingDb", juce::String (s.ceilingDb).toStdString() },
        { "minFrequency", juce::String (s.minFrequency).toStdString() },
        { "maxFrequency", juce::String (s.maxFrequency).toStdString() },
        { "colourMapIndex", std::to_string (s.colourMapIndex) },
        { "imageScale", std::to_string (s.getImageScale()) },
        { "hop", std::to_string (rhythm.hopSize) },
        { "framesPerColumn", std::to_string (rhythm.framesPerColumn) },
    };
}
} // namespace

TEST (EngineSettings, EachOfTheThirteenParametersChangesExactlyItsSettings)
{
    constexpr double rate = 48000.0;

    struct Row
    {
        const char* parameter;
        std::function<void (Parameters&)> change;
        std::map<std::string, std::string> expected; // the settings that change, and their new values
    };

    // Defaults: FFT 2048 Enhanced, speed 60 at 48 kHz: 221 samples per column, hop 216, 1 frame per column.
    const Row rows[] = {
        { "mode", [] (Parameters& p) { p.mode = 0.0f; }, { { "enhanced", "0" }, { "hop", "221" } } },
        { "fftSize", [] (Parameters& p) { p.fftSize = 5.0f; }, { { "fftSize", "8192" }, { "windowLength", "8191" }, { "hop", "221" } } },
        { "fftSize (an empty choice)", [] (Parameters& p) { p.fftSize = 9.0f; }, { { "fftSize", "8192" }, { "windowLength", "8191" }, { "hop", "221" } } },
        { "fftSize (the smallest)", [] (Parameters& p) { p.fftSize = 0.0f; }, { { "fftSize", "256" }, { "windowLength", "255" }, { "hop", "54" }, { "framesPerColumn", "4" } } },
        { "hiDPI", [] (Parameters& p) { p.hiDPI = 1.0f; }, { { "imageScale", "2" }, { "hop", "96" } } },
        { "freeze", [] (Parameters& p) { p.freeze = 1.0f; }, { { "freeze", "1" } } },
        { "drawMode", [] (Parameters& p) { p.drawMode = 1.0f; }, { { "scroll", "1" } } },
        { "floor", [] (Parameters& p) { p.floor = -60.0f; }, { { "floorDb", "-60" }, { "floorGain", "0.001000000" } } },
        { "floor (at -140 dB)", [] (Parameters& p) { p.floor = -140.0f; }, { { "floorDb", "-140" }, { "floorGain", "0.000000000" } } },
        { "ceiling (below the floor)", [] (Parameters& p) { p.ceiling = -120.0f; }, { { "ceilingDb", "-120" }, { "floorGain", "0.000001000" } } },
        { "minFreq", [] (Parameters& p) { p.minFreq = 25.0f; }, { { "minFrequency", "0.25" } } },
        { "maxFreq", [] (Parameters& p) { p.maxFreq = 50.0f; }, { { "maxFrequency", "0.5" } } },
        { "speed", [] (Parameters& p) { p.speed = 100.0f; }, { { "hop", "120" } } },
        { "speed (the slowest)", [] (Parameters& p) { p.speed = 0.0f; }, { { "hop", "300" }, { "framesPerColumn", "8" } } },
        { "ruler", [] (Parameters& p) { p.ruler = 1.0f; }, {} }, // the window's layout only
        { "freqScale", [] (Parameters& p) { p.freqScale = 0.0f; }, { { "scaleType", "0" } } },
        { "freqScale (an empty choice)", [] (Parameters& p) { p.freqScale = 4.0f; }, { { "scaleType", "0" } } },
        { "colourMap", [] (Parameters& p) { p.colourMap = 31.0f; }, { { "colourMapIndex", "31" } } },
        { "colourMap (the last map)", [] (Parameters& p) { p.colourMap = 45.0f; }, { { "colourMapIndex", "45" } } },
        // The empty choices, and values no choice has, show the first map, as the plug-in's window does.
        { "colourMap (the first empty choice)", [] (Parameters& p) { p.colourMap = 46.0f; }, {} },
        { "colourMap (the last empty choice)", [] (Parameters& p) { p.colourMap = 127.0f; }, {} },
        { "colourMap (below the maps)", [] (Parameters& p) { p.colourMap = -1.0f; }, {} },
    };

    const auto defaults = describe (EngineSettings::fromParameters ({}), rate);
    EXPECT_EQ (defaults.at ("fftSize"), "2048");
    EXPECT_EQ (defaults.at ("floorGain"), "0.000010000"); // -100 dB
    EXPECT_EQ (defaults.at ("hop"), "216");
    EXPECT_EQ (defaults.at ("framesPerColumn"), "1");

    std::set<std::string> covered;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.parameter);
        Parameters p;
        row.change (p);
        const auto settings = describe (EngineSettings::fromParameters (p), rate);
        covered.insert (juce::String (row.parameter).upToFirstOccurrenceOf (" ", false, false).toStdString());

        for (const auto& [name, value] : settings)
        {
            const auto expected = row.expected.find (name);
            EXPECT_EQ (value, expected != row.expected.end() ? expected->second : defaults.at (name)) << name;
        }
    }

    EXPECT_EQ (covered.size(), 13u);
}

// The settings reach the engine: each part lands where it belongs.
TEST (EngineSettings, ApplyPushesEveryPartIntoTheEngine)
{
    vk::nure::FFTProcessor analysis;
    analysis.stopThread (1000);
    vk::nure::SpectrogramImageBuilder builder (analysis);

    Parameters p;
    p.mode = 0.0f;
    p.fftSize = 1.0f;
    p.freeze = 1.0f;
    p.drawMode = 1.0f;
    p.floor = -80.0f;
    p.ceiling = -10.0f;
    p.minFreq = 10.0f;
    p.maxFreq = 90.0f;
    p.freqScale = 0.0f;
    p.colourMap = 9.0f;
    p.hiDPI = 1.0f;
    const auto settings = EngineSettings::fromParameters (p);
    settings.applyAll (analysis, builder, 44100.0, 300, 200);
    analysis.applyPendingSettings();

    EXPECT_EQ (analysis.sampleRate.load(), 44100.0);
    EXPECT_EQ (analysis.getWindowLength(), 511);
    EXPECT_EQ (analysis.fftSize.load(), 512);
    EXPECT_FALSE (analysis.enhanced.load());
    EXPECT_TRUE (analysis.freeze.load());
    EXPECT_FLOAT_EQ (analysis.floorGain.load(), 1.0e-4f);
    EXPECT_EQ (analysis.hopSize.load(), settings.getRhythm (44100.0).hopSize);
    EXPECT_EQ (builder.getFramesPerColumn(), settings.getRhythm (44100.0).framesPerColumn);
    EXPECT_TRUE (builder.isScrollMode());
    EXPECT_EQ (builder.getFrequencyScale().getScaleType(), 0);
    EXPECT_EQ (builder.getFloorDb(), -80.0f);
    EXPECT_EQ (builder.getCeilingDb(), -10.0f);
    EXPECT_FLOAT_EQ (builder.getMinFrequency(), 0.1f);
    EXPECT_FLOAT_EQ (builder.getMaxFrequency(), 0.9f);
    EXPECT_EQ (builder.getColourMap()->mapIndex, 9);

    // The image is twice the view's size with "2x"; it is applied with the next frames.
    vk::nure::SpectralFrame frame;
    frame.bins.resize (257);
    frame.fftSize = 512;
    frame.windowLength = 511;
    frame.sampleRate = 44100.0;
    builder.processFrames (&frame, 1);
    EXPECT_EQ (builder.getImageWidth(), 600);
    EXPECT_EQ (builder.getImageHeight(), 400);

    // The same map again is not replaced.
    const auto map = builder.getColourMap();
    settings.applyColourMap (builder);
    EXPECT_EQ (builder.getColourMap(), map);

    // The audio thread's part, straight from the parameter values.
    EngineSettings::applyBlockParameters (analysis, 5.0f, 0.0f, 1.0f);
    analysis.applyPendingSettings();
    EXPECT_EQ (analysis.getWindowLength(), 8191);
    EXPECT_FALSE (analysis.freeze.load());
    EXPECT_TRUE (analysis.enhanced.load());
}

// Without a sample rate there is no rhythm: the engine keeps the one it has (the window asks
// again when the host gives a rate).
TEST (EngineSettings, ARhythmWithoutARateLeavesTheEngineAsItIs)
{
    vk::nure::FFTProcessor analysis;
    analysis.stopThread (1000);
    vk::nure::SpectrogramImageBuilder builder (analysis);

    Parameters slowest;
    slowest.speed = 0.0f; // 0.05 s per column: 2400 samples at 48 kHz, hop 300, 8 frames per column
    const auto settings = EngineSettings::fromParameters (slowest);

    EXPECT_EQ (settings.applyRhythm (analysis, builder, 48000.0).hopSize, 300);
    EXPECT_EQ (analysis.hopSize.load(), 300);
    EXPECT_EQ (builder.getFramesPerColumn(), 8);

    const auto none = settings.applyRhythm (analysis, builder, 0.0);
    EXPECT_EQ (none.hopSize, 0);
    EXPECT_EQ (none.samplesPerColumn, 0);
    EXPECT_EQ (analysis.hopSize.load(), 300);
    EXPECT_EQ (builder.getFramesPerColumn(), 8);
}
