#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

#include <sys/socket.h>

namespace vk::test
{
/** A tiny HTTP/1.1 server on 127.0.0.1 for tests of code that makes web requests.

    It listens on a free port, answers each GET with the reply scripted for the
    request's file name (the last part of its path; 404 for anything not
    scripted), optionally after a delay, closes the connection, and records
    every request it has read (path, User-Agent, arrival time). Connections are
    served one after the other on the server's own thread.

    Header-only so that any test program can use it without a build change.
*/
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        int delayMs = 0; ///< wait this long after the request before answering
    };

    struct Request
    {
        juce::String path;      ///< e.g. "/releaseNotes/nure/lastVersion.php"
        juce::String userAgent; ///< the User-Agent header's value, empty when absent
        double timeMs = 0;      ///< juce::Time::getMillisecondCounterHiRes() on arrival
    };

    /** Any thread. Starts listening at once; getPort() is 0 when that failed. */
    LoopbackHttpServer() : juce::Thread ("Loopback HTTP")
    {
        if (listener.createListener (0, "127.0.0.1"))
        {
            port = listener.getBoundPort();
            startThread();
        }
    }

    ~LoopbackHttpServer() override { stop(); }

    /** Any thread. Stops serving and closes the port (later connections are refused). */
    void stop()
    {
        signalThreadShouldExit();
        stopEvent.signal();
        stopThread (5000);
        listener.close();
    }

    int getPort() const { return port; }

    /** "http://127.0.0.1:<port>/" followed by path. */
    juce::URL getURL (const juce::String& path = {}) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/" + path);
    }

    /** Any thread. The reply for requests whose path ends in fileName. */
    void setReply (const juce::String& fileName, Reply reply)
    {
        const juce::ScopedLock sl (lock);
        replies[fileName] = std::move (reply);
    }

    /** Any thread. */
    std::vector<Request> getRequests() const
    {
        const juce::ScopedLock sl (lock);
        return requests;
    }

    /** Any thread. Waits until at least count requests have arrived. */
    bool waitForRequests (size_t count, int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (getRequests().size() < count)
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;

            juce::Thread::sleep (2);
        }

        return true;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection != nullptr)
                serve (*connection);
        }
    }

    void serve (juce::StreamingSocket& connection)
    {
        juce::String header;
        const auto giveUpTime = juce::Time::getMillisecondCounterHiRes() + 3000.0;

        while (! header.contains ("\r\n\r\n"))
        {
            if (threadShouldExit() || juce::Time::getMillisecondCounterHiRes() > giveUpTime)
                return;

            if (connection.waitUntilReady (true, 20) != 1)
                continue;

            char buffer[1024];
            const auto numRead = connection.read (buffer, (int) sizeof (buffer), false);

            if (numRead <= 0)
                return;

            header += juce::String::fromUTF8 (buffer, numRead);
        }

        const auto lines = juce::StringArray::fromLines (header);
        Request request;
        request.timeMs = juce::Time::getMillisecondCounterHiRes();
        request.path = lines[0].fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        for (const auto& line : lines)
            if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("User-Agent"))
                request.userAgent = line.fromFirstOccurrenceOf (":", false, false).trim();

        Reply reply { 404, "Not found", 0 };

        {
            const juce::ScopedLock sl (lock);
            requests.push_back (request);

            const auto fileName = request.path.fromLastOccurrenceOf ("/", false, false);
            const auto found = replies.find (fileName);

            if (found != replies.end())
                reply = found->second;
        }

        if (! waitBeforeReply (connection, reply.delayMs))
            return;

        const auto body = reply.body.toStdString();
        const auto response = "HTTP/1.1 " + juce::String (reply.status) + " "
                              + (reply.status < 400 ? "OK" : "Error") + "\r\n"
                              + "Content-Type: text/plain; charset=utf-8\r\n"
                              + "Content-Length: " + juce::String ((int) body.size()) + "\r\n"
                              + "Connection: close\r\n\r\n";

        sendAll (connection, response.toStdString() + body);
    }

    // False when the server stops or the client hangs up during the delay, so
    // that a client that gave up does not hold up the next connection.
    bool waitBeforeReply (juce::StreamingSocket& connection, int delayMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + delayMs;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            if (stopEvent.wait (0))
                return false;

            if (connection.waitUntilReady (true, 10) == 1)
            {
                char c;

                if (connection.read (&c, 1, false) <= 0)
                    return false;
            }
        }

        return ! stopEvent.wait (0);
    }

    // MSG_NOSIGNAL: a client that gave up must not kill the test program with SIGPIPE.
    static void sendAll (juce::StreamingSocket& connection, const std::string& data)
    {
        size_t sent = 0;

        while (sent < data.size())
        {
            const auto n = ::send (connection.getRawSocketHandle(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return;

            sent += (size_t) n;
        }
    }

    juce::StreamingSocket listener;
    int port = 0;
    juce::WaitableEvent stopEvent { true };

    juce::CriticalSection lock;
    std::map<juce::String, Reply> replies;
    std::vector<Request> requests;

    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpServer)
};
} // namespace vk::test
