// nure-render: a whole signal through the spectrogram engine into a PNG file.

#include "engine/image/SpectrogramImageBuilder.h"
#include "engine/image/SpectrogramImageRenderer.h"
#include "framework/FileReplacer.h"
#include "framework/NumberText.h"
#include "tools/render/TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <optional>

namespace
{
using vk::nure::SpectrogramImageRenderer;

// A bad command line, a missing input file or an unreadable WAV file exits with 2; a render that
// draws nothing or an output that cannot be written exits with 1.
constexpr int exitBadArguments = 2;
constexpr int exitFailure = 1;

// Printed on standard error after parse errors and test-signal errors, and alone on standard
// output for --help.
const char* const usage =
    "usage: nure-render (--in FILE.wav | --signal SIGNAL) [--seconds S] [--rate HZ] [--size WxH]\n"
    "                   [--mode classic|enhanced] [--fft 256|512|1024|2048|4096|8192] [--scale linear|log]\n"
    "                   [--draw static|scroll] [--speed 0..100] [--floor DB] [--ceiling DB]\n"
    "                   [--min-freq PCT] [--max-freq PCT] [--map INDEX] [--hidpi] --out FILE.png\n"
    "       nure-render --help\n"
    "SIGNAL: sine:F | tones:F1,F2[,...] | sweep:F1-F2 | impulses:PER_SECOND | noise | silence\n";

// Thrown while parsing, carrying the text shown to the user; run catches it and exits with
// exitBadArguments.
struct BadArguments
{
    juce::String message;
};

/** Asked for the usage: printed on standard output, and the program succeeds. */
struct HelpRequested
{
};

// Accepts only text that parsePlainDecimal reads, within lo to hi inclusive; for example,
// --seconds 0 fails the range check.
double parseNumber (const juce::String& option, const juce::String& text, double lo, double hi)
{
    const auto number = vk::pluginCore::NumberText::parsePlainDecimal (text);
    if (! number.has_value())
        throw BadArguments { option + " expects a number, got \"" + text + "\"" };

    const auto v = *number;
    if (v < lo || v > hi)
        throw BadArguments { option + " must be between " + juce::String (lo) + " and " + juce::String (hi) + ", got " + text };

    return v;
}

int parseInteger (const juce::String& option, const juce::String& text, int lo, int hi)
{
    const auto t = text.trim();
    // Only digits with at most a leading minus pass: "-3" passes, "1-2" fails because its last
    // minus is not at index 0, and "1.5" fails on the dot.
    if (t.isEmpty() || ! t.containsOnly ("0123456789-") || t.lastIndexOfChar ('-') > 0)
        throw BadArguments { option + " expects a whole number, got \"" + text + "\"" };

    // The value is read as 64 bits, so a very long number is checked against the range before it
    // is narrowed to int.
    const auto v = t.getLargeIntValue();
    if (v < lo || v > hi)
        throw BadArguments { option + " must be between " + juce::String (lo) + " and " + juce::String (hi) + ", got " + text };

    return (int) v;
}

struct Arguments
{
    // An empty optional means the option was not given; run supplies the defaults for seconds and
    // rate.
    std::optional<juce::String> inFile, signal, outFile;
    std::optional<double> seconds, rate;
    SpectrogramImageRenderer::Options options;
};

Arguments parseArguments (const juce::StringArray& args)
{
    Arguments a;
    auto& o = a.options;
    // Records the options already met, so a repeated option is an error rather than a silent
    // override.
    juce::StringArray seen;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto option = args[i];

        // Help is honoured only when no earlier argument has already failed, since arguments are
        // checked in order.
        if (option == "--help" || option == "-h")
            throw HelpRequested {};

        if (seen.contains (option))
            throw BadArguments { option + " given twice" };
        seen.add (option);

        // This is the one flag without a value, so it is handled before a value is taken.
        if (option == "--hidpi")
        {
            o.hiDPI = true;
            continue;
        }

        if (! option.startsWith ("--"))
            throw BadArguments { "unexpected argument \"" + option + "\"" };

        // A value-taking option given as the last argument has no value to read.
        if (i + 1 >= args.size())
            throw BadArguments { option + " needs a value" };

        const auto value = args[++i];

        if (option == "--in")
            a.inFile = value;
        else if (option == "--signal")
            a.signal = value;
        else if (option == "--out")
            a.outFile = value;
        else if (option == "--seconds")
            a.seconds = parseNumber (option, value, 0.001, 600.0);
        else if (option == "--rate")
            a.rate = parseNumber (option, value, 1000.0, 768000.0);
        else if (option == "--speed")
            o.speed = (float) parseNumber (option, value, 0.0, 100.0);
        else if (option == "--floor")
            o.floorDb = (float) parseNumber (option, value, -140.0, 0.0);
        else if (option == "--ceiling")
            o.ceilingDb = (float) parseNumber (option, value, -140.0, 0.0);
        else if (option == "--min-freq")
            o.minFreqPercent = (float) parseNumber (option, value, 0.0, 100.0);
        else if (option == "--max-freq")
            o.maxFreqPercent = (float) parseNumber (option, value, 0.0, 100.0);
        else if (option == "--map")
            o.mapIndex = parseInteger (option, value, 0, 127);
        else if (option == "--mode")
        {
            if (value != "classic" && value != "enhanced")
                throw BadArguments { "--mode must be classic or enhanced, got \"" + value + "\"" };
            o.enhanced = value == "enhanced";
        }
        else if (option == "--scale")
        {
            if (value != "linear" && value != "log")
                throw BadArguments { "--scale must be linear or log, got \"" + value + "\"" };
            o.scaleType = value == "log" ? 1 : 0;
        }
        else if (option == "--draw")
        {
            if (value != "static" && value != "scroll")
                throw BadArguments { "--draw must be static or scroll, got \"" + value + "\"" };
            o.scroll = value == "scroll";
        }
        else if (option == "--fft")
        {
            // For example, --fft 3000 passes the range check but fails the power-of-two check.
            const auto n = parseInteger (option, value, 256, 8192);
            if (! juce::isPowerOfTwo (n))
                throw BadArguments { "--fft must be 256, 512, 1024, 2048, 4096 or 8192, got " + value };
            o.fftSize = n;
        }
        else if (option == "--size")
        {
            // For 640x480, w is "640" and h is "480"; "640x" leaves h empty, which parseInteger
            // rejects.
            const auto w = value.upToFirstOccurrenceOf ("x", false, true);
            const auto h = value.fromFirstOccurrenceOf ("x", false, true);
            if (! value.containsChar ('x'))
                throw BadArguments { "--size expects WxH, got \"" + value + "\"" };
            o.width = parseInteger ("--size width", w, 1, vk::nure::SpectrogramImageBuilder::maximumImageWidth);
            o.height = parseInteger ("--size height", h, 1, vk::nure::SpectrogramImageBuilder::maximumImageHeight);
        }
        else
            throw BadArguments { "unknown option " + option };
    }

    // Giving both is as much an error as giving neither.
    if (a.inFile.has_value() == a.signal.has_value())
        throw BadArguments { "give exactly one of --in FILE.wav and --signal SIGNAL" };

    if (! a.outFile.has_value() || a.outFile->isEmpty())
        throw BadArguments { "--out FILE.png is required" };

    if (a.inFile.has_value() && a.rate.has_value())
        throw BadArguments { "--rate applies to --signal only (a WAV file is analysed at its own rate)" };

    // This runs after the loop, so --hidpi and --size may come in either order; a width W is
    // refused when 2W exceeds the builder's maximum width.
    if (o.hiDPI && (o.width * 2 > vk::nure::SpectrogramImageBuilder::maximumImageWidth || o.height * 2 > vk::nure::SpectrogramImageBuilder::maximumImageHeight))
        throw BadArguments { "--size is too large for --hidpi (the image is twice the size)" };

    return a;
}

/** Reads a WAV file as the average of its channels (what the plug-in analyses). */
bool readWav (const juce::File& file, std::optional<double> seconds, std::vector<float>& samples, double& rate, juce::String& error)
{
    juce::WavAudioFormat wav;
    // The reader takes over the stream from here.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        error = "cannot read \"" + file.getFullPathName() + "\" as a WAV file";
        return false;
    }

    rate = reader->sampleRate;
    // The accepted rates are the same range that --rate allows for generated signals.
    if (! (rate >= 1000.0 && rate <= 768000.0) || reader->numChannels < 1)
    {
        error = "unsupported WAV file (rate " + juce::String (rate) + " Hz, " + juce::String (reader->numChannels) + " channels)";
        return false;
    }

    // The length is cut to --seconds when given, and to 600 seconds at most; --seconds 2 on a
    // 10-second 44100 Hz file reads 88200 samples.
    auto length = reader->lengthInSamples;
    if (seconds.has_value())
        length = std::min<juce::int64> (length, (juce::int64) std::llround (*seconds * rate));
    length = std::min<juce::int64> (length, (juce::int64) (600.0 * rate));

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) length);
    if (! reader->read (&buffer, 0, (int) length, 0, true, true))
    {
        error = "cannot read the samples of \"" + file.getFullPathName() + "\"";
        return false;
    }

    samples.assign ((size_t) length, 0.0f);
    // Each channel is added with weight 1/channels, so a stereo frame of 0.5 and -0.5 becomes 0.
    const auto gain = 1.0f / (float) buffer.getNumChannels();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < (int) length; ++i)
            samples[(size_t) i] += buffer.getSample (c, i) * gain;

    return true;
}

int run (const juce::StringArray& args)
{
    Arguments a;

    try
    {
        a = parseArguments (args);
    }
    catch (const BadArguments& bad)
    {
        std::cerr << "nure-render: " << bad.message << "\n"
                  << usage;
        return exitBadArguments;
    }
    catch (const HelpRequested&)
    {
        std::cout << usage;
        return 0;
    }

    std::vector<float> samples;
    juce::String error;
    auto& options = a.options;

    if (a.signal.has_value())
    {
        // Generated signals default to 48000 Hz and 4 seconds; the rate goes into the options the
        // renderer uses.
        options.sampleRate = a.rate.value_or (48000.0);
        // A signal description that makeTestSignal rejects counts as a bad argument, and the usage
        // is shown.
        if (! vk::nure::makeTestSignal (*a.signal, options.sampleRate, a.seconds.value_or (4.0), samples, error))
        {
            std::cerr << "nure-render: " << error << "\n"
                      << usage;
            return exitBadArguments;
        }
    }
    else
    {
        // A relative path is taken from the working directory.
        const juce::File in (juce::File::getCurrentWorkingDirectory().getChildFile (*a.inFile));
        if (! in.existsAsFile())
        {
            std::cerr << "nure-render: no such file \"" << in.getFullPathName() << "\"\n";
            return exitBadArguments;
        }

        // Reading also fills options.sampleRate with the file's own rate.
        if (! readWav (in, a.seconds, samples, options.sampleRate, error))
        {
            std::cerr << "nure-render: " << error << "\n";
            return exitBadArguments;
        }
    }

    // run reports an invalid image as a signal too short to draw and exits with exitFailure.
    const auto image = SpectrogramImageRenderer::render (samples.data(), (int) samples.size(), options);
    if (! image.isValid())
    {
        std::cerr << "nure-render: the signal is too short to draw anything\n";
        return exitFailure;
    }

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (*a.outFile));
    juce::MemoryOutputStream png;
    // The PNG is encoded in memory first, so a failed encoding never touches the output file;
    // FileReplacer writes only an encoded picture.
    const auto written = juce::PNGImageFormat().writeImageToStream (image, png)
                             ? vk::pluginCore::FileReplacer::replace (out, png.getData(), png.getDataSize())
                             : juce::Result::fail ("the picture could not be encoded");
    if (written.failed())
    {
        std::cerr << "nure-render: cannot write \"" << out.getFullPathName() << "\": " << written.getErrorMessage() << "\n";
        return exitFailure;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    // argv[0], the program name, is skipped, and each argument is read as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // JUCE stays initialised while run renders, encodes and writes the image.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return run (args);
}
