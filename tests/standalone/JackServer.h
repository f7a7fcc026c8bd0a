#pragma once

#include "tests/support/ChildProgram.h"

#include <memory>

namespace vk::test
{
/** A JACK server with the dummy driver (no sound card: it runs its clients on a timer) under a
    name no other test run uses; clients find it through JACK_DEFAULT_SERVER. Test thread. */
class JackServer
{
public:
    /** Starts it and waits until it takes clients. */
    explicit JackServer (const juce::File& folder);
    ~JackServer();

    bool isReady() const noexcept { return ready; }
    const juce::String& getName() const noexcept { return name; }

    /** The server's port names matching a regular expression (JACK's own matching). */
    juce::StringArray getPorts (const juce::String& pattern) const;

    /** The ports a port is connected to. */
    juce::StringArray getConnections (const juce::String& port) const;

    /** What the server wrote, for a failure message. */
    juce::String getOutput() const { return program.getLogTail(); }

private:
    struct Client;

    juce::String name;
    ChildProgram program { SIGINT };
    std::unique_ptr<Client> client;
    bool ready = false;
};
} // namespace vk::test
