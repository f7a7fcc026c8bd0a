#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace vk::pluginCore
{
/** Reads a version text such as "1.1.0", "1.2.0 beta 3" or "1.2.0beta3".

    "beta" is looked for case-sensitively. A release gets betaNumber 99, a beta
    the number after the word (0 when there is none). Major, minor and patch
    are the leading digits of the first three "."-separated parts; a missing
    part or one without leading digits gives 0, further parts are ignored, and
    numbers beyond the int range saturate. An empty text reads as 0.0.0.
    Any thread.
*/
void parseVersionString (juce::String versionText, int& major, int& minor, int& patch,
                         bool& isBeta, int& betaNumber);

/** The system name used in the update checker's user agent: the Windows
    versions by name, "Unknown OS" for every other system. Any thread. */
juce::String getOperatingSystemNameForUserAgent (juce::SystemStats::OperatingSystemType type);

//==============================================================================
/** Asks the makers' web server, on a background thread, whether a newer version
    of the plug-in exists, or fetches the change log to show when one does.

    Each start of the thread makes exactly one HTTP exchange: in version mode
    (the default) a GET of "lastVersion.php" about a quarter of a second after
    the start, in change-log mode a GET of "changeLogWin.php". The result is
    delivered to the listeners on the message thread. The checker keeps no
    schedule and touches no setting: its owner decides when to start it, in
    which mode, and records the check times.

    A reply is used only when it arrived completely and its HTTP status is
    below 400; otherwise the previous results stay, exactly as when no
    connection could be made. Stopping the thread (or destroying the checker)
    cancels a pending request, which then ends at libcurl's next poll (a
    fraction of a second), and delivers nothing.
*/
class UpdateChecker : public juce::Thread,
                      public juce::AsyncUpdater
{
public:
    /** What the checker needs to know about the running plug-in. */
    struct ProductInfo
    {
        /** The plug-in's name, e.g. the processor's getName(). */
        juce::String name;

        /** The running version as text, whitespace kept (e.g. "1.2.0 beta 3"). */
        juce::String versionString;

        /** The host description, e.g. juce::PluginHostType::getHostDescription(). */
        juce::String hostDescription;

        /** Base address of the update service; the request names are appended to it. */
        juce::URL updateURL;

        /** Fills hostDescription from the host this process runs in. Any thread. */
        static ProductInfo forRunningHost (const juce::String& name, const juce::String& versionString,
                                           const juce::URL& updateURL = {});
    };

    /** A version number; a release has betaNumber 99. */
    struct Version
    {
        int major = 0;
        int minor = 0;
        int patch = 0;
        int betaNumber = 0;
        bool isBeta = false;

        /** major * 10000 + minor * 1000 + patch * 100 + betaNumber, in 64 bits
            so that no version text can overflow it. */
        juce::int64 getComparisonValue() const noexcept;

        static Version fromString (const juce::String& versionText);
    };

    /** Receives the results, always on the message thread. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** A version check ended (successfully or not). */
        virtual void versionInfoReceived (UpdateChecker* checker, bool newVersionAvailable,
                                          juce::int64 releaseDateMs) = 0;

        /** A change-log request ended (successfully or not); the text is empty
            when none was ever received or the server sent its error page. */
        virtual void changeLogReceived (UpdateChecker* checker, const juce::String& changeLog) = 0;
    };

    /** Message thread. Creates the thread without starting it. */
    explicit UpdateChecker (ProductInfo info);

    /** Message thread. Stops the thread (a pending request is cancelled at
        once) and drops an undelivered result. */
    ~UpdateChecker() override;

    /** Message thread. */
    void addListener (Listener* listener);

    /** Message thread. */
    void removeListener (Listener* listener);

    /** Base address of the update service. Message thread, only while the
        thread is not running. */
    juce::URL updateURL;

    /** When true, the next start fetches the change log instead of the
        version; cleared when the change log is delivered. Message thread,
        before juce::Thread::startThread. */
    std::atomic<bool> changeLogMode { false };

    /** Whether the latest reported version is newer than the running one.
        Any thread. */
    bool isNewVersionAvailable() const;

    /** The running version, as parsed from the product info. Any thread. */
    Version getCurrentVersion() const { return currentVersion; }

    /** The version the server last reported (all 0 before any reply). Any thread. */
    Version getLatestVersion() const;

    /** "name/version-host (system)", the version with its whitespace removed.
        Any thread. */
    juce::String getUserAgent() const;

    /** The "Web Updater" thread. */
    void run() override;

    /** Limits of a request, and how long the destructor waits for the thread. */
    static constexpr int connectionTimeoutMs = 4000;
    static constexpr int numRedirectsToFollow = 5;
    static constexpr int destructorTimeoutMs = 15000;

private:
    struct ExitWatcher : public juce::Thread::Listener
    {
        explicit ExitWatcher (UpdateChecker& o) : owner (o) {}
        void exitSignalSent() override { owner.cancelPendingRequest(); }
        UpdateChecker& owner;
    };

    void handleAsyncUpdate() override;

    void downloadVersionInfos();
    void getChangeLog();

    /** "Web Updater" thread: GETs the named file below updateURL. Returns
        true and the body only for a complete reply with a status below 400
        while the thread has not been asked to exit. */
    bool fetch (const juce::String& fileName, juce::String& body);

    /** Any thread (called when the thread is asked to exit). */
    void cancelPendingRequest();

    const ProductInfo productInfo;
    juce::ListenerList<Listener> listeners;
    const Version currentVersion;

    mutable juce::CriticalSection resultLock;
    Version latestVersion;
    bool newVersionAvailable = false;
    juce::int64 releaseDate = 0;
    juce::String changeLog;
    bool lastRunWasChangeLog = false;

    juce::CriticalSection requestLock;
    juce::WebInputStream* pendingRequest = nullptr;
    ExitWatcher exitWatcher { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace vk::pluginCore
