/*
 * Turns a short text description into a buffer of float samples at a fixed 0.5 amplitude, after
 * checking the sample rate and length. The description is split at its first colon into a kind and
 * an argument. Each kind's branch parses its own argument and fills the pre-zeroed buffer, or sets
 * the error text and returns false. A file-local helper parses one frequency and limits it to 0
 * through half the sample rate; the sine, tones and sweep branches all use it.
 */
#include "tools/render/TestSignal.h"

#include "framework/NumberText.h"

#include <cmath>
#include <random>

namespace vk::nure
{
namespace
{
constexpr double amplitude = 0.5;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Sets hz whenever the text parses, even when it is out of range, so only the returned flag says
// whether hz is usable. Both ends are accepted, e.g. 24000 at a 48000 rate.
bool parseFrequency (const juce::String& text, double sampleRate, double& hz)
{
    const auto value = vk::pluginCore::NumberText::parsePlainDecimal (text);
    if (! value.has_value())
        return false;

    hz = *value;
    return hz >= 0.0 && hz <= sampleRate * 0.5;
}
} // namespace

bool makeTestSignal (const juce::String& description, double sampleRate, double seconds, std::vector<float>& out,
                     juce::String& error)
{
    if (! (std::isfinite (sampleRate) && sampleRate >= 1000.0 && sampleRate <= 768000.0))
    {
        error = "sample rate must be between 1000 and 768000 Hz";
        return false;
    }

    if (! (std::isfinite (seconds) && seconds > 0.0 && seconds <= 600.0))
    {
        error = "length must be above 0 and at most 600 seconds";
        return false;
    }

    // Rounds to the nearest sample, e.g. 0.5 s at 44100 gives 22050. A tiny length can round to 0,
    // which leaves an empty buffer.
    const auto n = (size_t) std::llround (seconds * sampleRate);
    const auto kind = description.upToFirstOccurrenceOf (":", false, false).trim();
    const auto argument = description.fromFirstOccurrenceOf (":", false, false);
    // Tells "silence" apart from "silence:". A colon after noise or silence falls through to the
    // unknown-signal error.
    const auto hasArgument = description.containsChar (':');
    // Zeroed before any branch runs, so a failing description still leaves out sized to n and
    // silent.
    out.assign (n, 0.0f);

    if (kind == "silence" && ! hasArgument)
        return true;

    if (kind == "noise" && ! hasArgument)
    {
        // The fixed seed makes every noise buffer identical from call to call.
        std::mt19937 random (12345u);
        std::uniform_real_distribution<float> uniform (-(float) amplitude, (float) amplitude);
        for (auto& s : out)
            s = uniform (random);
        return true;
    }

    if (kind == "sine" || kind == "tones")
    {
        juce::StringArray parts;
        parts.addTokens (argument, ",", {});
        std::vector<double> frequencies;

        for (const auto& p : parts)
        {
            double hz = 0.0;
            if (! parseFrequency (p, sampleRate, hz))
            {
                error = "bad frequency \"" + p + "\" in \"" + description + "\" (0 to half the sample rate)";
                return false;
            }
            frequencies.push_back (hz);
        }

        // Sine takes exactly one frequency; tones takes one or more.
        if (frequencies.empty() || (kind == "sine" && frequencies.size() != 1))
        {
            error = "\"" + description + "\": expected sine:F or tones:F1,F2[,...]";
            return false;
        }

        // Each tone has the full amplitude (tones are read one by one, not as a mix level).
        for (size_t i = 0; i < n; ++i)
        {
            double v = 0.0;
            for (auto f : frequencies)
                v += amplitude * std::sin (twoPi * f * (double) i / sampleRate);
            out[i] = (float) v;
        }
        return true;
    }

    if (kind == "sweep")
    {
        double f1 = 0.0, f2 = 0.0;
        const auto a = argument.upToFirstOccurrenceOf ("-", false, false);
        const auto b = argument.fromFirstOccurrenceOf ("-", false, false);

        if (! argument.containsChar ('-') || ! parseFrequency (a, sampleRate, f1) || ! parseFrequency (b, sampleRate, f2))
        {
            error = "\"" + description + "\": expected sweep:F1-F2 with frequencies from 0 to half the sample rate";
            return false;
        }

        // Linear sweep: the phase is the integral of the instantaneous frequency.
        const auto duration = (double) n / sampleRate;
        for (size_t i = 0; i < n; ++i)
        {
            const auto t = (double) i / sampleRate;
            // The instantaneous frequency is f1 + (f2 - f1)·t/duration. For example, 100-1100 over
            // 1 s passes 600 Hz at 0.5 s. An f2 below f1 sweeps downward.
            const auto phase = twoPi * (f1 * t + 0.5 * (f2 - f1) / duration * t * t);
            out[i] = (float) (amplitude * std::sin (phase));
        }
        return true;
    }

    if (kind == "impulses")
    {
        const auto t = argument.trim();
        // Only digits and dots are allowed, so signs and exponents fail to parse and end in the
        // error below.
        const auto value = t.containsOnly ("0123456789.") ? vk::pluginCore::NumberText::parsePlainDecimal (t) : std::nullopt;
        const auto perSecond = value.value_or (0.0);

        if (! (perSecond > 0.0) || perSecond > sampleRate)
        {
            error = "\"" + description + "\": expected impulses:PER_SECOND, above 0 and at most the sample rate";
            return false;
        }

        // The period can be fractional, and each pulse index is truncated. For example, 7 per
        // second at 48000 gives 6857.14, so pulses land at 0, 6857 and 13714. The upper limit
        // keeps the period at 1 sample or more.
        const auto period = sampleRate / perSecond;
        for (double p = 0.0; p < (double) n; p += period)
            out[(size_t) p] = (float) amplitude;
        return true;
    }

    error = "unknown signal \"" + description + "\" (sine:F, tones:F1,F2, sweep:F1-F2, impulses:N, noise, silence)";
    return false;
}
} // namespace vk::nure
