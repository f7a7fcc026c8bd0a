/*
 * Starts jackd with the dummy driver under a name built from the process id and a random number.
 * It then polls every 50 ms, for up to 10 seconds, trying to open a probe client, until one opens
 * or jackd stops running. The probe client lives as long as the server and answers the port and
 * connection queries. Both queries return an empty list when no probe was opened. The destructor
 * closes the probe before terminating jackd.
 */
#include "tests/standalone/JackServer.h"

#include <jack/jack.h>

#include <unistd.h>

namespace vk::test
{
struct JackServer::Client
{
    explicit Client (const juce::String& serverName)
    {
        jack_status_t status {};
        handle = jack_client_open ("nure-test-probe", (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                   serverName.toRawUTF8());
    }

    ~Client()
    {
        if (handle != nullptr)
            jack_client_close (handle);
    }

    jack_client_t* handle = nullptr;
};

namespace
{
juce::StringArray toStrings (const char** names)
{
    juce::StringArray result;
    if (names != nullptr)
    {
        for (auto** n = names; *n != nullptr; ++n)
            result.add (juce::String::fromUTF8 (*n));
        // JACK allocates the name array, so it is freed here once its strings are copied.
        jack_free (names);
    }
    return result;
}
} // namespace

JackServer::JackServer (const juce::File& folder)
    : name ("nure-test-" + juce::String ((int) ::getpid()) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()))
{
    folder.createDirectory();

    // No real-time scheduling (a test machine may not grant it), no device reservation over
    // D-Bus (there is no device).
    program.start ({ "jackd", "--no-realtime", "--name", name.toStdString(), "-d", "dummy", "-r", "48000", "-p", "512" },
                   { { "JACK_NO_AUDIO_RESERVATION", "1" }, { "JACK_DEFAULT_SERVER", std::nullopt } },
                   folder.getChildFile ("jackd-" + name + ".log"));

    // If jackd exits or the time runs out, the loop ends with ready still false, so callers check
    // isReady before using the server.
    for (int waited = 0; waited < 10000 && program.isRunning(); waited += 50)
    {
        client = std::make_unique<Client> (name);
        if (client->handle != nullptr)
        {
            ready = true;
            return;
        }
        client.reset();
        juce::Thread::sleep (50);
    }
}

JackServer::~JackServer()
{
    // The probe closes first, while the server it talks to still runs.
    client.reset();
    program.terminate (5000);
}

juce::StringArray JackServer::getPorts (const juce::String& pattern) const
{
    if (client == nullptr)
        return {};

    return toStrings (jack_get_ports (client->handle, pattern.toRawUTF8(), nullptr, 0));
}

juce::StringArray JackServer::getConnections (const juce::String& port) const
{
    if (client == nullptr)
        return {};

    auto* p = jack_port_by_name (client->handle, port.toRawUTF8());
    return p != nullptr ? toStrings (jack_port_get_all_connections (client->handle, p)) : juce::StringArray();
}
} // namespace vk::test
