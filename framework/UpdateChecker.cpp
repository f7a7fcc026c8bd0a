#include "framework/UpdateChecker.h"

#include "framework/ThreadRules.h"
#include "framework/VersionInfoResponse.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

namespace vk::pluginCore
{
namespace
{
/** The leading decimal digits of a text (after any blanks), 0 when there are
    none; saturates instead of wrapping around on an over-long number. */
int getLeadingInteger (const juce::String& text)
{
    constexpr auto maxValue = std::numeric_limits<int>::max();
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    int result = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        const auto digit = (int) (c - '0');

        if (result > (maxValue - digit) / 10)
            return maxValue;

        result = result * 10 + digit;
    }

    return result;
}

juce::String withoutWhitespace (const juce::String& text)
{
    juce::String result;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! p.isWhitespace())
            result += *p;

    return result;
}

const char* const versionRequestName = "lastVersion.php";
const char* const changeLogRequestName = "changeLogWin.php";

// The server answers a missing page with a normal page that says so; that
// text must never be shown as a change log.
const char* const serverErrorPageText = "the page you're looking for is not available";

// A version request waits this many steps of waitStepMs first, so that a
// checker that is destroyed right after it was started never connects.
constexpr int numInitialWaitSteps = 49;
constexpr int waitStepMs = 5;
} // namespace

//==============================================================================
void parseVersionString (juce::String versionText, int& major, int& minor, int& patch,
                         bool& isBeta, int& betaNumber)
{
    const auto betaIndex = versionText.indexOf ("beta");

    if (betaIndex < 0)
    {
        versionText = versionText.trim();
        isBeta = false;
        betaNumber = 99;
    }
    else
    {
        isBeta = true;
        betaNumber = getLeadingInteger (versionText.substring (betaIndex + 4).trim());
        versionText = versionText.substring (0, betaIndex).trim();
    }

    juce::StringArray parts;
    parts.addTokens (versionText, ".", "\"");

    major = getLeadingInteger (parts[0]);
    minor = getLeadingInteger (parts[1]);
    patch = getLeadingInteger (parts[2]);
}

juce::String getOperatingSystemNameForUserAgent (juce::SystemStats::OperatingSystemType type)
{
    switch (type)
    {
        case juce::SystemStats::Win2000: return "Windows 2000";
        case juce::SystemStats::WinXP: return "Windows XP";
        case juce::SystemStats::WinVista: return "Windows Vista";
        case juce::SystemStats::Windows7: return "Windows 7";
        case juce::SystemStats::Windows8_0: return "Windows 8.0";
        case juce::SystemStats::Windows8_1: return "Windows 8.1";
        case juce::SystemStats::Windows10: return "Windows 10";
        case juce::SystemStats::Windows11: return "Windows 11";
        default: return "Unknown OS";
    }
}

//==============================================================================
UpdateChecker::ProductInfo UpdateChecker::ProductInfo::forRunningHost (const juce::String& name,
                                                                       const juce::String& versionString,
                                                                       const juce::URL& updateURL)
{
    juce::PluginHostType hostType;
    return { name, versionString, hostType.getHostDescription(), updateURL };
}

juce::int64 UpdateChecker::Version::getComparisonValue() const noexcept
{
    return (juce::int64) major * 10000 + (juce::int64) minor * 1000 + (juce::int64) patch * 100
           + (juce::int64) betaNumber;
}

UpdateChecker::Version UpdateChecker::Version::fromString (const juce::String& versionText)
{
    Version v;
    parseVersionString (versionText, v.major, v.minor, v.patch, v.isBeta, v.betaNumber);
    return v;
}

//==============================================================================
UpdateChecker::UpdateChecker (ProductInfo info)
    : juce::Thread ("Web Updater"),
      updateURL (info.updateURL),
      productInfo (std::move (info)),
      currentVersion (Version::fromString (productInfo.versionString))
{
    NURE_ASSERT_MESSAGE_THREAD();
    juce::Thread::addListener (&exitWatcher);
}

UpdateChecker::~UpdateChecker()
{
    NURE_ASSERT_MESSAGE_THREAD();
    // Asking the thread to exit cancels a pending request (see ExitWatcher),
    // so this returns as soon as the request has been torn down.
    stopThread (destructorTimeoutMs);
    juce::Thread::removeListener (&exitWatcher);

    masterReference.clear();
    cancelPendingUpdate();
}

void UpdateChecker::addListener (Listener* listener)
{
    NURE_ASSERT_MESSAGE_THREAD();
    listeners.add (listener);
}

void UpdateChecker::removeListener (Listener* listener)
{
    NURE_ASSERT_MESSAGE_THREAD();
    listeners.remove (listener);
}

bool UpdateChecker::isNewVersionAvailable() const
{
    return currentVersion.getComparisonValue() < getLatestVersion().getComparisonValue();
}

UpdateChecker::Version UpdateChecker::getLatestVersion() const
{
    const juce::ScopedLock sl (resultLock);
    return latestVersion;
}

juce::String UpdateChecker::getUserAgent() const
{
    return productInfo.name + "/" + withoutWhitespace (productInfo.versionString) + "-"
           + productInfo.hostDescription + " ("
           + getOperatingSystemNameForUserAgent (juce::SystemStats::getOperatingSystemType()) + ")";
}

//==============================================================================
void UpdateChecker::run()
{
    const bool isChangeLogRun = changeLogMode.load();

    if (isChangeLogRun)
    {
        getChangeLog();
    }
    else
    {
        for (int i = 0; i < numInitialWaitSteps; ++i)
        {
            if (threadShouldExit())
                return;

            wait (waitStepMs);
        }

        downloadVersionInfos();

        const auto isNewer = isNewVersionAvailable();
        const juce::ScopedLock sl (resultLock);
        newVersionAvailable = isNewer;
    }

    if (threadShouldExit())
        return;

    {
        const juce::ScopedLock sl (resultLock);
        lastRunWasChangeLog = isChangeLogRun;
    }

    triggerAsyncUpdate();
}

void UpdateChecker::handleAsyncUpdate()
{
    NURE_ASSERT_MESSAGE_THREAD();
    bool wasChangeLog, isNewer;
    juce::int64 date;
    juce::String text;

    {
        const juce::ScopedLock sl (resultLock);
        wasChangeLog = lastRunWasChangeLog;
        isNewer = newVersionAvailable;
        date = releaseDate;
        text = changeLog;
    }

    if (wasChangeLog)
    {
        changeLogMode = false;
        listeners.call ([this, &text] (Listener& l) { l.changeLogReceived (this, text); });
    }
    else
    {
        listeners.call ([this, isNewer, date] (Listener& l) { l.versionInfoReceived (this, isNewer, date); });
    }
}

void UpdateChecker::downloadVersionInfos()
{
    juce::String body;

    if (! fetch (versionRequestName, body))
        return;

    const VersionInfoResponse response (body);
    const auto date = response.getWinReleaseDate();
    const auto version = Version::fromString (response.getWinVersion());

    const juce::ScopedLock sl (resultLock);
    releaseDate = date;
    latestVersion = version;
}

void UpdateChecker::getChangeLog()
{
    juce::String body;

    if (! fetch (changeLogRequestName, body))
        return;

    if (body.contains (serverErrorPageText))
        body = {};

    const juce::ScopedLock sl (resultLock);
    changeLog = body;
}

bool UpdateChecker::fetch (const juce::String& fileName, juce::String& body)
{
    if (threadShouldExit())
        return false;

    // The stream is made by hand rather than with URL::createInputStream so
    // that another thread can cancel it while it connects: a GET calls no
    // progress callback while it waits, so a callback could not abort it.
    juce::WebInputStream stream (updateURL.getChildURL (fileName), false);
    stream.withExtraHeaders ("User-Agent: " + getUserAgent() + "\r\n")
        .withConnectionTimeout (connectionTimeoutMs)
        .withNumRedirectsToFollow (numRedirectsToFollow);

    {
        const juce::ScopedLock sl (requestLock);

        // Checked under the lock: an exit signal either comes before this
        // (and the request is never made) or finds the stream to cancel.
        if (threadShouldExit())
            return false;

        pendingRequest = &stream;
    }

    auto ok = stream.connect (nullptr) && ! stream.isError();
    const auto status = stream.getStatusCode();

    // An error page (404, 500...) is not a version or a change log.
    ok = ok && status < 400;

    if (ok)
        body = stream.readEntireStreamAsString();

    {
        const juce::ScopedLock sl (requestLock);
        pendingRequest = nullptr;
    }

    // A cancelled or broken transfer leaves a partial body: never use it.
    return ok && ! stream.isError() && ! threadShouldExit();
}

void UpdateChecker::cancelPendingRequest()
{
    const juce::ScopedLock sl (requestLock);

    if (pendingRequest != nullptr)
        pendingRequest->cancel();
}
} // namespace vk::pluginCore
