#pragma once

#include "engine/EngineSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace vk::nure
{
/** Offline rendering of a whole signal into a spectrogram picture, through the
    same FFTProcessor and SpectrogramImageBuilder as the plug-in, driven on the
    calling thread (faster than real time). Used by the command-line render tool
    and by the picture tests.
*/
class SpectrogramImageRenderer
{
public:
    /** The plug-in parameters that shape the picture. */
    struct Options
    {
        /** Each parameter at its default (EngineSettings::Parameters). */
        Options() noexcept;

        double sampleRate = 48000.0;
        int width = 800; ///< view size; the image is twice as large with hiDPI
        int height = 480;
        bool enhanced;
        int fftSize;   ///< 256 .. 8192, a power of two
        int scaleType; ///< 0 linear, 1 logarithmic
        bool scroll;   ///< draw mode "Scroll" (else "Static")
        float speed;   ///< 0 .. 100
        float floorDb;
        float ceilingDb;
        float minFreqPercent; ///< of the Nyquist frequency
        float maxFreqPercent;
        int mapIndex;
        bool hiDPI;

        /** The plug-in parameters these options stand for (freeze off, ruler off). */
        EngineSettings::Parameters toParameters() const noexcept;
    };

    /** Any thread (each call builds its own analysis and image threads' objects,
        without starting their threads). Returns the last published picture, a
        copy of its own; a null image when nothing could be drawn. */
    static juce::Image render (const float* samples, int numSamples, const Options& options);
};
} // namespace vk::nure
