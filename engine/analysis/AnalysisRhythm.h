#pragma once

namespace vk::nure
{
/** How fast the spectrogram moves: the samples each image column stands for,
    the analysis hop, and how many frames are merged into one column. Derived
    from "speed", "mode", "fftSize", the sample rate and double resolution.
*/
struct AnalysisRhythm
{
    int samplesPerColumn = 0;
    int hopSize = 0; ///< 0 or less: no analysis
    int framesPerColumn = 1;

    /** Any thread (pure function).
        speed 0..100 (slow to fast), enhanced = mode "Enhanced", fftSize 256..8192 (0 when unknown),
        hiDPI = the image has twice the view's pixel width. */
    static AnalysisRhythm compute (float speed, bool enhanced, int fftSize, double sampleRate, bool hiDPI) noexcept;

    /** The power of two nearest to m (m >= 1); a tie goes to the larger one. */
    static int nearestPowerOfTwo (int m) noexcept;
};
} // namespace vk::nure
