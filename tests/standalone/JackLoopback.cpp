/*
 * Opens a JACK client of its own on the named server without starting a server. It registers an
 * output that plays a 1 kHz sine at half scale and an input whose loud frames it counts, then
 * connects the tone to one port and another port to the input. The process callback runs on JACK's
 * thread and adds to an atomic counter that the test thread reads. Any failure returns early and
 * leaves connected false.
 */
#include "tests/standalone/JackLoopback.h"

#include <jack/jack.h>

#include <cmath>

namespace vk::test
{
JackLoopback::JackLoopback (const JackServer& server, const juce::String& sendTo, const juce::String& listenTo)
{
    jack_status_t status {};
    auto* handle = jack_client_open ("nure-test-loopback", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                     server.getName().toRawUTF8());
    if (handle == nullptr)
        return;

    client = handle;
    // Radians per frame for 1 kHz: at 48000 Hz this is 2π·1000/48000, about 0.131, so one cycle
    // takes 48 frames.
    phaseStep = 2.0 * juce::MathConstants<double>::pi * 1000.0 / (double) jack_get_sample_rate (handle);
    tonePort = jack_port_register (handle, "tone", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    earPort = jack_port_register (handle, "ear", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    // The process callback is set before jack_activate, as JACK takes it only on an inactive
    // client.
    if (tonePort == nullptr || earPort == nullptr || jack_set_process_callback (handle, &JackLoopback::process, this) != 0
        || jack_activate (handle) != 0)
        return;

    const auto* tone = jack_port_name ((jack_port_t*) tonePort);
    const auto* ear = jack_port_name ((jack_port_t*) earPort);
    connected = jack_connect (handle, tone, sendTo.toRawUTF8()) == 0 && jack_connect (handle, listenTo.toRawUTF8(), ear) == 0;
}

JackLoopback::~JackLoopback()
{
    if (client != nullptr)
        jack_client_close ((jack_client_t*) client);
}

int JackLoopback::process (unsigned int numFrames, void* self)
{
    auto& loop = *static_cast<JackLoopback*> (self);
    auto* out = static_cast<float*> (jack_port_get_buffer ((jack_port_t*) loop.tonePort, numFrames));
    const auto* in = static_cast<const float*> (jack_port_get_buffer ((jack_port_t*) loop.earPort, numFrames));
    std::int64_t loud = 0;

    for (unsigned int i = 0; i < numFrames; ++i)
    {
        out[i] = 0.5f * (float) std::sin (loop.phase);
        // Wrapping the phase at 2π keeps it small, so sin stays precise over long runs.
        loop.phase = std::fmod (loop.phase + loop.phaseStep, 2.0 * juce::MathConstants<double>::pi);

        // The tone peaks at 0.5, so |0.5·sin| exceeds 0.1 only where |sin| > 0.2. That holds on
        // about 87% of a cycle's frames when the tone comes back unchanged.
        if (std::abs (in[i]) > 0.1f)
            ++loud;
    }

    // Counted locally and added once, so the atomic is written once per callback.
    loop.framesHeard += loud;
    return 0;
}
} // namespace vk::test
