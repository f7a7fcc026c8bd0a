#pragma once

#include "engine/analysis/AnalysisRhythm.h"

namespace vk::nure
{
class FFTProcessor;
class SpectrogramImageBuilder;

/** What the thirteen parameters ask of the analysis and image engine, in the
    engine's own terms: the one translation from parameter values to engine
    settings, and the one place that pushes them into the engine. The plug-in's
    processor, its view, the render tool and the benchmarks all go through it.

    Which part goes where, and from which thread:
    - "fftSize", "mode", "freeze": the analysis request, written by the audio
      thread with every block (applyBlockParameters);
    - "floor", "ceiling", "drawMode", "freqScale", "minFreq", "maxFreq": the
      floor gain of "ana" and the levels, draw mode, scale and range of "ima",
      written on the message thread (applyLevelsAndImage);
    - "colourMap": the image builder's colour map (applyColourMap, the editor's
      job in the plug-in, which the settings panel's swatch follows too);
    - "speed", with "mode", "fftSize", "hiDPI" and the sample rate: the hop and
      the frames per column; "hiDPI" also doubles the image's pixels
      (applyRhythm, applyImageSize: the view's job in the plug-in, where "2x"
      also needs a display whose scale is an even integer);
    - "ruler" only changes the window's layout: nothing in the engine.
*/
struct EngineSettings
{
    /** The thirteen parameter values, each in its own units (a choice's index,
        a switch as 0 or 1, dB, percent), with their defaults: the one place the
        defaults are written. The plug-in's parameter layout takes its defaults from
        here, and the engine's default settings are their translation. */
    struct Parameters
    {
        float mode = 1.0f;      ///< 0 Classic, 1 Enhanced
        float fftSize = 3.0f;   ///< choice index: 0..5 select 256..8192, the empty choices 6..9 select 8192
        float hiDPI = 0.0f;     ///< 0 "Normal", 1 "2x"
        float freeze = 0.0f;    ///< on at 0.5 and above
        float drawMode = 0.0f;  ///< 0 Static, 1 Scroll
        float floor = -100.0f;  ///< dB
        float ceiling = 0.0f;   ///< dB
        float minFreq = 0.0f;   ///< percent of the Nyquist frequency
        float maxFreq = 100.0f; ///< percent of the Nyquist frequency
        float speed = 60.0f;    ///< percent
        float ruler = 0.0f;     ///< the window's frequency ruler
        float freqScale = 1.0f; ///< 0 Linear, 1 Log (the empty choices 2..5 give Linear)
        float colourMap = 0.0f; ///< choice index 0..127: maps 0..45, the empty choices show map 0
    };

    /** Any thread (pure): the settings of the parameters' defaults. */
    EngineSettings() noexcept;

    /** Any thread (pure): the settings these parameter values ask for. */
    explicit EngineSettings (const Parameters& parameters) noexcept;

    // "ana", from the audio thread
    int fftSize;
    int windowLength;
    bool enhanced;
    bool freeze;

    // "ana", from the message thread: bins at or below it get magnitude 0
    float floorGain;

    // "ima"
    bool scroll;
    int scaleType; ///< FrequencyScale::ScaleType
    float floorDb; ///< as set, not ordered against the ceiling
    float ceilingDb;
    float minFrequency; ///< fractions of the Nyquist frequency
    float maxFrequency;
    int colourMapIndex;

    // the view
    float speed;
    bool hiDPI;

    //==============================================================================
    /** Any thread (a pure function). */
    static EngineSettings fromParameters (const Parameters& parameters) noexcept { return EngineSettings (parameters); }

    /** The single translations (any thread, pure). */
    static int fftSizeForChoice (float choice) noexcept;
    static bool isEnhancedChoice (float choice) noexcept;
    static bool isOn (float switchValue) noexcept;
    /** "2x" asked for (choice index 1 and above). */
    static bool isHiDPIChoice (float choice) noexcept;
    /** The map a "colourMap" choice shows: its index for the 46 maps, map 0 for the empty choices. */
    static int colourMapIndexForChoice (float choice) noexcept;
    /** 10^(lo / 20) of the lower of the two levels, or 0 when it is at or below -140 dB. */
    static float floorGainFor (float floorDb, float ceilingDb) noexcept;

    /** Any thread (pure). The hop and frames per column at this rate. */
    AnalysisRhythm getRhythm (double sampleRate) const noexcept;

    /** Any thread (pure). Image pixels per view pixel: 2 with "2x", else 1. */
    int getImageScale() const noexcept { return hiDPI ? 2 : 1; }

    //==============================================================================
    /** Audio thread, every block: the analysis size request, freeze and mode,
        straight from the three parameters. Lock-free; the size request takes
        the analysis' settings lock only with a try, and only when it changed. */
    static void applyBlockParameters (FFTProcessor& analysis, float fftSizeChoice, float freezeValue, float modeChoice) noexcept;

    /** The same from these settings (audio thread, or one that drives the engine). */
    void applyBlockSettings (FFTProcessor& analysis) const noexcept;

    /** Message thread: the floor gain of "ana", and the draw mode, scale type,
        levels and range of "ima". A scale type that changed notifies the
        scale's listeners on this thread. */
    void applyLevelsAndImage (FFTProcessor& analysis, SpectrogramImageBuilder& builder) const;

    /** Message thread: a new colour map when there is none or it is another one. */
    void applyColourMap (SpectrogramImageBuilder& builder) const;
    static void applyColourMap (SpectrogramImageBuilder& builder, int mapIndex);

    /** Message thread: hop size and frames per column for this sample rate, which it returns.
        A rhythm without analysis (hop 0: no sample rate yet) leaves the engine as it is. */
    AnalysisRhythm applyRhythm (FFTProcessor& analysis, SpectrogramImageBuilder& builder, double sampleRate) const;

    /** Message thread: the image size for a view of this many (logical) pixels. */
    void applyImageSize (SpectrogramImageBuilder& builder, int viewWidth, int viewHeight) const;

    /** Everything above, and the sample rate, for an engine whose threads are
        driven by the caller (or not started yet): render tool, benchmarks. The
        caller then lets "ana" apply the size request (applyPendingSettings on a
        driven analysis). */
    void applyAll (FFTProcessor& analysis, SpectrogramImageBuilder& builder, double sampleRate,
                   int viewWidth, int viewHeight) const;
};
} // namespace vk::nure
