#pragma once

#include "tests/standalone/JackServer.h"

#include <atomic>
#include <cstdint>

namespace vk::test
{
/** A JACK client of the test's own that plays a 1 kHz tone into one port and listens on
    another, so that a test hears whether audio went through the program between them (a
    program that passes its input through, as the plug-in does). Test thread; the counting
    runs on the client's process thread. */
class JackLoopback
{
public:
    /** Connects to the server, its tone to sendTo and listenTo to its ear. */
    JackLoopback (const JackServer& server, const juce::String& sendTo, const juce::String& listenTo);
    ~JackLoopback();

    /** Both connections were made and the client runs. */
    bool isConnected() const noexcept { return connected; }

    /** Frames heard louder than a tenth of full scale since the connections were made. */
    std::int64_t getFramesHeard() const noexcept { return framesHeard.load(); }

private:
    static int process (unsigned int numFrames, void* self);

    void* client = nullptr;
    void* tonePort = nullptr;
    void* earPort = nullptr;
    double phase = 0.0, phaseStep = 0.0;
    std::atomic<std::int64_t> framesHeard { 0 };
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE (JackLoopback)
};
} // namespace vk::test
