// The plug-in's window as a host shows it: the built VST3 and LV2 bundles are loaded through
// JUCE's plug-in hosting, the editor is opened in a host window on the X display, a 440 Hz tone
// plays from a real-time "audio" thread, and what the window shows is read back from the X
// server. The threads the plug-in runs are watched through /proc.
#include "tests/host/HostedPluginLoader.h"
#include "tests/host/HostedState.h"
#include "tests/host/PictureProbe.h"
#include "tests/host/PluginHostWindow.h"
#include "tests/host/ProcessResources.h"
#include "tests/host/ProcessThreads.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/ForeignWindows.h"
#include "tests/support/x11/XInputEvents.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

namespace
{
using vk::test::HostedFormat;
using vk::test::ProcessThreads;
using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;
using vk::test::PictureProbe::countDifferentPixels;
using vk::test::PictureProbe::findBrightestRow;
using vk::test::PictureProbe::LineSearch;
using vk::test::ProcessResources::countOpenFileDescriptors;
using vk::test::ProcessResources::residentMemoryKb;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double toneHz = 440.0;

// Generous limits: the window tests share a loaded machine with other builds.
constexpr int threadTimeoutMs = 4000;
constexpr int pictureTimeoutMs = 8000;

float brightness (juce::Colour c)
{
    return ((float) c.getRed() + (float) c.getGreen() + (float) c.getBlue()) / (3.0f * 255.0f);
}

/** Empty when the plug-in's editor reaches the bottom corners of a grab of the host window:
    its side bar (dark grey) at the bottom left, its resizer corner (grey) at the bottom right.
    Where the plug-in leaves the host's editor uncovered, the host paints black. */
std::string checkEditorFillsGrab (const juce::Image& grab)
{
    if (! grab.isValid())
        return "no grab";

    const auto bottomLeft = grab.getPixelAt (1, grab.getHeight() - 1);
    const auto bottomRight = grab.getPixelAt (grab.getWidth() - 2, grab.getHeight() - 2);
    std::string problems;

    if (brightness (bottomLeft) < 0.08f)
        problems += "no side bar at the bottom left (" + bottomLeft.toDisplayString (false).toStdString() + ") ";
    if (brightness (bottomRight) < 0.08f)
        problems += "no resizer corner at the bottom right (" + bottomRight.toDisplayString (false).toStdString() + ")";

    return problems;
}

/** The size of the plug-in's window as each side has it: the host's editor and window, the
    plug-in's own X window as the server shows it, and the size the plug-in stored in its state
    (the last one it accepted and showed); and any window cut off by its parent. */
struct WindowSizes
{
    juce::Rectangle<int> hostEditor, hostWindow, pluginWindow, stored;
    std::string clipping;

    bool pluginWindowFitsHostEditor() const { return pluginWindow == hostEditor; }
    bool pluginAgreesWithHostEditor() const { return pluginWindowFitsHostEditor() && stored == hostEditor; }
    bool agree() const { return pluginAgreesWithHostEditor() && hostWindow == hostEditor && clipping.empty(); }

    bool operator== (const WindowSizes& other) const
    {
        return hostEditor == other.hostEditor && hostWindow == other.hostWindow && pluginWindow == other.pluginWindow
               && stored == other.stored && clipping == other.clipping;
    }

    std::string describe() const
    {
        std::ostringstream s;
        s << "host editor " << hostEditor.toString() << ", host window " << hostWindow.toString() << ", plug-in window "
          << pluginWindow.toString() << ", stored " << stored.toString() << (clipping.empty() ? "" : ", " + clipping);
        return s.str();
    }
};

//==============================================================================
class PluginWindowHostTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (grabber.isConnected()) << "these tests need an X display (DISPLAY)";

        // The pointer goes to the far corner of the screen, away from every window the
        // tests open, so no enter event puts the readout or the view button on the picture.
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            grabber.warpPointer (display->totalArea.getRight() - 1, display->totalArea.getBottom() - 1);

        juce::String error;
        plugin = vk::test::loadHostedPlugin (GetParam(), sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << formatName() << ": " << error;
        plugin->prepareToPlay (sampleRate, blockSize);

        audioThread = std::make_unique<vk::test::HostAudioThread> (sampleRate, blockSize);
        audioThread->add (*plugin, toneHz, 0.5f);
    }

    void TearDown() override
    {
        closeWindow();

        if (audioThread != nullptr)
            audioThread->stop();

        if (plugin != nullptr)
            plugin->releaseResources();

        audioThread.reset();
        plugin.reset();
        pumpMessagesFor (50);
    }

    std::string formatName() const { return vk::test::hostedFormatName (GetParam()); }

    /** Opens the plug-in's editor from the host side in a host window at the top left of the
        screen; false when the plug-in gives no editor. */
    bool openWindow()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return false;

        window = std::make_unique<vk::test::PluginHostWindow> (std::move (editor), juce::Point<int> (0, 0));

        std::string clipped;
        const auto inPlace = [&] {
            clipped = grabber.findClippingWindow (window->getNativeWindow());
            return clipped.empty();
        };

        if (! pumpMessagesUntil (inPlace, 1000) && GetParam() == HostedFormat::lv2)
        {
            // JUCE 7.0.5's LV2 host gives the plug-in, as its parent, the window of an inner
            // embedding component whose size comes only from configure events of the plug-in's
            // window that reach it after it has taken that window on; the configure events of
            // its own window are taken by the outer embedding component's event filter. A
            // plug-in window created at its final size and not reconfigured afterwards is then
            // cut off by a 1 x 1 parent: viewable, so the plug-in rightly runs, but nothing of
            // it shows. The host here repairs its own inner component's size; the note makes
            // each occurrence visible.
            std::cout << "[   NOTE   ] " << formatName() << ": JUCE's LV2 embedding cut the plug-in off (" << clipped
                      << "); the host sizes its inner embedding component" << std::endl;
            repairLv2Embedding();
            pumpMessagesUntil (inPlace, 1000);
        }

        EXPECT_EQ (clipped, "") << formatName() << ": the plug-in's window is cut off inside the host's window";
        return true;
    }

    void closeWindow() { vk::test::PluginHostWindow::close (window); }

    /** The JUCE host's own desktop components that embed a plug-in's window (the LV2 host's
        inner component) take the size of the editor. The host window's repaint makes JUCE
        flush its connection, which sends the resize to the X server. */
    void repairLv2Embedding()
    {
        const auto size = window->getEditor().getLocalBounds();
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (desktop.getComponent (i)))
                if (embedding->getLocalBounds() != size)
                    embedding->setSize (size.getWidth(), size.getHeight());

        window->repaint();
    }

    WindowSizes readWindowSizes()
    {
        WindowSizes sizes;
        sizes.hostEditor = window->getEditor().getLocalBounds();
        sizes.hostWindow = window->getLocalBounds();

        // The plug-in's window is the largest window inside the host's that holds no other.
        if (const auto pluginWindow = foreignWindows.findLargestLeaf (window->getNativeWindow()); pluginWindow != 0)
            sizes.pluginWindow = foreignWindows.getScreenBounds (pluginWindow).withZeroOrigin();

        sizes.clipping = grabber.findClippingWindow (window->getNativeWindow());

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        if (const auto xml = vk::test::HostedState::readPluginXml (GetParam(), state))
            sizes.stored = { xml->getIntAttribute ("pluginEditorWidth"), xml->getIntAttribute ("pluginEditorHeight") };

        return sizes;
    }

    /** Runs the message loop until the host and the plug-in agree on the window's size and keep
        that size while what was on its way (messages, X events) is handled; false when they do
        not within the time, with the last sizes read in seen. */
    bool waitForSizesToSettle (std::string& seen)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + pictureTimeoutMs;
        std::optional<WindowSizes> agreed;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            vk::test::handlePendingMessages (1);
            const auto sizes = readWindowSizes();
            seen = sizes.describe();

            if (! sizes.agree())
            {
                agreed.reset();

                // An LV2 plug-in answers with the size it took, and the host's window follows it;
                // JUCE's LV2 embedding may then leave its inner component at the size before (see
                // openWindow), cutting off a plug-in that has settled. The plug-in stores a size
                // only once it is shown whole, so the repair cannot wait for the stored size.
                if (GetParam() == HostedFormat::lv2 && sizes.pluginWindowFitsHostEditor() && ! sizes.clipping.empty())
                    repairLv2Embedding();

                pumpMessagesFor (5);
                continue;
            }

            // The same agreement twice, with everything posted in between handled: settled.
            if (agreed == sizes)
                return true;

            agreed = sizes;
        }

        return false;
    }

    /** The host asks the editor for a size; returns the size the plug-in settled on. */
    juce::Rectangle<int> resizeEditor (int width, int height)
    {
        window->getEditor().setSize (width, height);

        std::string seen;
        EXPECT_TRUE (waitForSizesToSettle (seen)) << formatName() << " asked for " << width << "x" << height
                                                  << ": host and plug-in never agreed on a size; last seen: " << seen;
        return window->getEditor().getLocalBounds();
    }

    juce::Image grabWindow() { return grabber.grab (window->getNativeWindow()); }

    static bool imageThreadRunning() { return ProcessThreads::count ("ima") > 0; }

    /** Grabs until the tone's line is on the picture (or the time is up); returns the last search. */
    LineSearch waitForToneLine (juce::Rectangle<int> area, int minimumColumns, juce::Image& lastGrab)
    {
        LineSearch search;
        pumpMessagesUntil ([&] {
            lastGrab = grabWindow();
            search = findBrightestRow (lastGrab, area);
            return search.found (minimumColumns);
        },
                           pictureTimeoutMs);
        return search;
    }

    /** Two grabs some time apart: the number of pixels of the area that changed in between. */
    int pixelsChangedOver (int milliseconds, juce::Rectangle<int> area)
    {
        const auto before = grabWindow();
        pumpMessagesFor (milliseconds);
        const auto after = grabWindow();
        return countDifferentPixels (before, after, area);
    }

    /** Runs the message loop until "ana" has not been woken once while the audio thread ran
        minimumBlocks blocks of the tone through the plug-in (about 10.7 ms each); false when that
        does not happen in time, with what was seen. */
    bool waitForIdleAnalysisWhileAudioPlays (std::int64_t minimumBlocks, std::string& seen)
    {
        auto blocksAtStart = audioThread->getBlocksProcessed();
        auto switchesAtStart = ProcessThreads::contextSwitches ("ana");
        std::int64_t wakeUps = 0;

        const auto idle = pumpMessagesUntil ([&] {
            const auto blocks = audioThread->getBlocksProcessed();

            if (const auto switches = ProcessThreads::contextSwitches ("ana"); switches != switchesAtStart)
            {
                wakeUps += switches - switchesAtStart;
                blocksAtStart = blocks;
                switchesAtStart = switches;
                return false;
            }

            return blocks >= blocksAtStart + minimumBlocks;
        },
                                             pictureTimeoutMs);

        std::ostringstream s;
        s << wakeUps << " context switches of \"ana\" since the first look, the last after block " << blocksAtStart
          << ", audio now at block " << audioThread->getBlocksProcessed();
        seen = s.str();
        return idle;
    }

    /** Frozen: the picture stands still while new audio keeps arriving and the view keeps
        painting. A steady tone draws a picture that no longer changes once its line spans the
        view, so the tone changes to newToneHz once what was on its way has been drawn: a view
        that still took audio in would draw that tone's line within a few columns. The view proves
        that it paints by the readout at its bottom left, which follows the pointer moved over
        the view between two heights; the picture above it (clear of the readout, the resizer
        corner and the clean-view button, which the pointer shows) must not change at all over at
        least 40 blocks of the new tone (about 10.7 ms each) and four such paints. The new tone
        keeps playing, so that a picture that runs again changes. */
    void expectPictureFrozen (const std::string& label, double newToneHz)
    {
        const auto area = currentSpectrogramArea();
        const auto& editor = window->getEditor();
        const auto readoutSize = juce::jmax (15, (int) ((float) editor.getHeight() * 0.04f));
        const auto buttonSize = juce::jmax (30, 4 * area.getX() / 6);
        const auto picture = area.withTrimmedTop (2 * buttonSize).withTrimmedBottom (3 * readoutSize);
        const auto readoutBand = area.withTop (area.getBottom() - 3 * readoutSize);

        // The columns already on their way are drawn first: until two grabs five blocks of audio
        // apart are the same.
        juce::Image still;
        int changing = -1;
        const auto settled = pumpMessagesUntil ([&] {
            const auto before = grabWindow();
            const auto blocks = audioThread->getBlocksProcessed();
            pumpMessagesUntil ([&] { return audioThread->getBlocksProcessed() >= blocks + 5; }, threadTimeoutMs);
            still = grabWindow();
            changing = countDifferentPixels (before, still, picture);
            return changing == 0;
        },
                                                pictureTimeoutMs);
        ASSERT_TRUE (settled) << label << ": the picture keeps changing (" << changing << " pixels over five blocks of audio); grab "
                              << vk::test::PictureProbe::save (still, "frozen-" + formatName(), true);

        audioThread->remove (*plugin);
        audioThread->add (*plugin, newToneHz, 0.5f);
        const auto blocksAtStart = audioThread->getBlocksProcessed();
        const auto hostWindow = window->getNativeWindow();
        auto lastPainted = still;
        int paints = 0, changed = 0;

        while (paints < 4 || audioThread->getBlocksProcessed() < blocksAtStart + 40)
        {
            const auto y = area.getY() + area.getHeight() * (paints % 2 == 0 ? 3 : 6) / 10;
            input.moveTo (input.toScreen (hostWindow, { area.getCentreX(), y }));

            juce::Image now;
            const auto painted = pumpMessagesUntil ([&] {
                now = grabWindow();
                return countDifferentPixels (lastPainted, now, readoutBand) > 0;
            },
                                                    pictureTimeoutMs);
            if (! painted)
                break;

            ++paints;
            changed = juce::jmax (changed, countDifferentPixels (still, now, picture));
            lastPainted = now;
        }

        // The pointer goes back to the far corner, and the readout with it.
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            input.moveTo ({ display->totalArea.getRight() - 1, display->totalArea.getBottom() - 1 });

        EXPECT_GE (paints, 4) << label << ": the view painted no readout for the pointer";
        EXPECT_GE (audioThread->getBlocksProcessed(), blocksAtStart + 40) << label << ": the audio stopped";
        EXPECT_EQ (changed, 0) << label << ": the picture changed while frozen; grab "
                               << vk::test::PictureProbe::save (lastPainted, "frozen-" + formatName(), true);
    }

    juce::AudioProcessorParameter* findHostParameter (const juce::String& name) const
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    juce::Rectangle<int> currentSpectrogramArea() const
    {
        const auto& editor = window->getEditor();
        return vk::test::PictureProbe::spectrogramArea (editor.getWidth(), editor.getHeight());
    }

    vk::test::XWindowGrabber grabber;
    vk::test::ForeignWindows foreignWindows;
    vk::test::XInputEvents input;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<vk::test::HostAudioThread> audioThread;
    std::unique_ptr<vk::test::PluginHostWindow> window;
};
} // namespace

//==============================================================================
TEST_P (PluginWindowHostTest, ToneAppearsOnTheRowTheFrequencyScalePredicts)
{
    ASSERT_TRUE (plugin->hasEditor()) << formatName();
    ASSERT_TRUE (openWindow()) << formatName() << ": the host got no editor";
    audioThread->start();

    struct Case
    {
        int width, height;
    };
    const Case cases[] = { { 1050, 578 }, { 1818, 1000 } };

    for (const auto& c : cases)
    {
        // The host asks for the size, closes the window and opens it again: the plug-in
        // reopens at the size it kept, and both sides agree on it (see the resize test).
        resizeEditor (c.width, c.height);
        closeWindow();
        ASSERT_TRUE (openWindow()) << formatName() << ": the host got no editor the second time";
        std::string seen;
        EXPECT_TRUE (waitForSizesToSettle (seen)) << formatName() << ": host and plug-in never agreed on the reopened size; " << seen;

        const auto size = window->getEditor().getLocalBounds();
        const auto label = formatName() + " " + std::to_string (size.getWidth()) + "x" + std::to_string (size.getHeight())
                           + " (asked for " + std::to_string (c.width) + "x" + std::to_string (c.height) + ")";

        // The editor keeps its aspect ratio, within the display it is on.
        EXPECT_NEAR ((double) size.getWidth() / (double) size.getHeight(), 1.818, 0.01) << label;

        const auto area = currentSpectrogramArea();
        const auto expectedRow = vk::test::PictureProbe::expectedRow (toneHz, sampleRate, area.getHeight());

        juce::Image grab;
        const auto search = waitForToneLine (area, 50, grab);
        const auto fill = checkEditorFillsGrab (grab);
        const auto failed = ! search.found (50) || std::abs (search.row - expectedRow) > 2 || ! fill.empty();
        const auto path = vk::test::PictureProbe::save (grab, "tone-" + juce::String (label.substr (0, label.find (' ', 5))).replaceCharacter (' ', '-'), failed);

        ASSERT_TRUE (grab.isValid()) << label << ": the host window could not be read from the X server";
        ASSERT_EQ (grab.getBounds().toString(), size.toString()) << label;
        ASSERT_EQ (fill, "") << label << "; grab " << path;
        EXPECT_TRUE (search.found (50)) << label << ": no tone line; " << search.describe() << "; grab " << path;
        EXPECT_NEAR (search.row, expectedRow, 2) << label << ": " << search.describe() << "; grab " << path;
    }
}

TEST_P (PluginWindowHostTest, PluginFillsTheHostWindowAfterTheHostResizesIt)
{
    // VST3: the host asks checkSizeConstraint first. LV2: the host asks through the UI's
    // ui:resize, and hears back which size the editor took.
    ASSERT_TRUE (openWindow()) << formatName() << ": the host got no editor";

    // Sizes of the editor's own aspect ratio, of another one, and beyond the display.
    struct Case
    {
        int width, height;
    };
    const Case cases[] = { { 1050, 578 }, { 1200, 600 }, { 700, 500 }, { 1818, 1000 }, { 2600, 1430 } };

    for (const auto& c : cases)
    {
        const auto size = resizeEditor (c.width, c.height);
        const auto label = formatName() + " asked for " + std::to_string (c.width) + "x" + std::to_string (c.height)
                           + ", got " + size.toString().toStdString();

        EXPECT_NEAR ((double) size.getWidth() / (double) size.getHeight(), 1.818, 0.01) << label;
        EXPECT_EQ (window->getLocalBounds(), size) << label;

        juce::Image grab;
        EXPECT_TRUE (pumpMessagesUntil ([&] {
            grab = grabWindow();
            return grab.getBounds() == size && checkEditorFillsGrab (grab).empty();
        },
                                        pictureTimeoutMs))
            << label << ": " << checkEditorFillsGrab (grab) << "; grab " << vk::test::PictureProbe::save (grab, "resized-" + formatName(), true);
    }
}

TEST_P (PluginWindowHostTest, ASizeRestoredFromTheStateCanBeShrunkAgain)
{
    // A session saved with the window at 1400 x 770 and loaded again: a new instance gets the
    // state before its window opens, as hosts reload a session.
    ASSERT_TRUE (openWindow()) << formatName() << ": the host got no editor";
    const juce::Rectangle<int> saved (1400, 770);
    ASSERT_EQ (resizeEditor (saved.getWidth(), saved.getHeight()), saved) << formatName();
    closeWindow();

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    audioThread->stop();
    plugin->releaseResources();
    audioThread.reset();
    plugin.reset();

    juce::String error;
    plugin = vk::test::loadHostedPlugin (GetParam(), sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << formatName() << ": " << error;
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->prepareToPlay (sampleRate, blockSize);

    ASSERT_TRUE (openWindow()) << formatName() << ": the host got no editor";
    EXPECT_EQ (window->getEditor().getLocalBounds().toString(), saved.toString()) << formatName() << ": the restored window";

    // The host shrinks the window, to the editor's ratio and to others: the plug-in takes the
    // largest editor of its ratio inside each size, and the host's window follows it.
    struct Case
    {
        int width, height;
    };
    const Case cases[] = { { 900, 495 }, { 700, 600 }, { 1000, 300 }, { 400, 220 } };

    for (const auto& c : cases)
    {
        const auto size = resizeEditor (c.width, c.height);
        const auto label = formatName() + " asked for " + std::to_string (c.width) + "x" + std::to_string (c.height)
                           + ", got " + size.toString().toStdString();

        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        EXPECT_EQ (size.toString(), vk::test::PictureProbe::fittedEditor (c.width, c.height, screen).toString()) << label;
        EXPECT_EQ (window->getLocalBounds().toString(), size.toString()) << label << ": the host's window";
    }
}

TEST_P (PluginWindowHostTest, HiddenWindowStopsTheImageThreadAndSuspendsTheAnalysis)
{
    ASSERT_TRUE (openWindow()) << formatName() << ": the host got no editor";
    audioThread->start();

    ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs))
        << formatName() << ": \"ima\" did not start with the window showing\n"
        << ProcessThreads::describe();

    // Two ways a host stops showing its window: unmapping it at the X level (as when it is
    // minimised), and hiding the JUCE window.
    enum class HideBy
    {
        xUnmap,
        componentHide
    };

    for (auto hideBy : { HideBy::xUnmap, HideBy::componentHide })
    {
        const auto label = formatName() + (hideBy == HideBy::xUnmap ? " (X unmap)" : " (window hidden)");
        const auto area = currentSpectrogramArea();

        juce::Image grab;
        ASSERT_TRUE (waitForToneLine (area, 20, grab).found (20)) << label << ": no picture before hiding";

        const auto switchesBefore = ProcessThreads::contextSwitches ("ana");
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ProcessThreads::contextSwitches ("ana") > switchesBefore; }, threadTimeoutMs))
            << label << ": \"ana\" idle while showing";

        const auto hostWindow = window->getNativeWindow();
        if (hideBy == HideBy::xUnmap)
            grabber.unmapWindow (hostWindow);
        else
            window->setVisible (false);

        // JUCE's own connection sends its unmap when it next flushes.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! grabber.isViewable (hostWindow); }, threadTimeoutMs))
            << label << ": the host window is still viewable";
        EXPECT_TRUE (pumpMessagesUntil ([] { return ! imageThreadRunning(); }, threadTimeoutMs))
            << label << ": \"ima\" still running with the window hidden\n"
            << ProcessThreads::describe();

        // Suspended: the audio thread queues nothing, so "ana" sleeps while the tone plays on
        // (once the hops queued before have been analysed).
        std::string seen;
        EXPECT_TRUE (waitForIdleAnalysisWhileAudioPlays (40, seen)) << label << ": \"ana\" kept working while hidden; " << seen;
        EXPECT_EQ (ProcessThreads::count ("ana"), 1) << label;

        if (hideBy == HideBy::xUnmap)
            grabber.mapWindow (hostWindow);
        else
            window->setVisible (true);

        EXPECT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs))
            << label << ": \"ima\" did not come back\n"
            << ProcessThreads::describe();

        const auto resumed = ProcessThreads::contextSwitches ("ana");
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ProcessThreads::contextSwitches ("ana") > resumed; }, threadTimeoutMs))
            << label << ": the analysis did not resume";

        EXPECT_TRUE (pumpMessagesUntil ([&] { return pixelsChangedOver (150, area) > 0; }, pictureTimeoutMs))
            << label << ": the picture does not move after showing again";
        EXPECT_TRUE (waitForToneLine (area, 20, grab).found (20)) << label << ": no tone line after showing again";
    }
}

TEST_P (PluginWindowHostTest, FreezeStopsThePicture)
{
    ASSERT_TRUE (openWindow()) << formatName() << ": the host got no editor";
    audioThread->start();

    auto* freeze = findHostParameter ("Freeze");
    ASSERT_NE (freeze, nullptr) << formatName();

    const auto area = currentSpectrogramArea();
    juce::Image grab;
    ASSERT_TRUE (waitForToneLine (area, 20, grab).found (20)) << formatName() << ": no picture";

    // Each freeze plays another tone while frozen (and after): 2 kHz the first time, 440 Hz again the second.
    double nextToneHz = 2000.0;
    const auto expectFrozen = [&] (const std::string& how) {
        expectPictureFrozen (formatName() + ", frozen by " + how, nextToneHz);
        nextToneHz = nextToneHz == toneHz ? 2000.0 : toneHz;
    };
    const auto expectRunning = [&] (const std::string& how) {
        EXPECT_TRUE (pumpMessagesUntil ([&] { return pixelsChangedOver (150, area) > 0; }, pictureTimeoutMs))
            << formatName() << ": picture still after unfreezing by " << how;
    };

    expectRunning ("(not frozen yet)");

    // Through the host's parameter, as automation does it.
    freeze->setValueNotifyingHost (1.0f);
    expectFrozen ("the host's parameter");
    freeze->setValueNotifyingHost (0.0f);
    expectRunning ("the host's parameter");

    // Shift-click on the view: X button events with Shift held, sent to the plug-in's own
    // window under the point; the plug-in reports the change back to the host.
    const auto point = area.getCentre();
    ASSERT_TRUE (grabber.sendClick (window->getNativeWindow(), point.x, point.y, true)) << formatName();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return freeze->getValue() >= 0.5f; }, threadTimeoutMs))
        << formatName() << ": shift-click did not freeze (host sees " << freeze->getValue() << ")";
    expectFrozen ("shift-click");

    ASSERT_TRUE (grabber.sendClick (window->getNativeWindow(), point.x, point.y, true)) << formatName();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return freeze->getValue() < 0.5f; }, threadTimeoutMs))
        << formatName() << ": second shift-click did not unfreeze (host sees " << freeze->getValue() << ")";
    expectRunning ("shift-click");
}

TEST_P (PluginWindowHostTest, OpeningAndClosingWhileAudioPlaysLeavesNothingBehind)
{
    audioThread->start();

    // Sizes the editor takes as they are (its own aspect ratio, inside any display of at
    // least 1080 pixels' height), so that the host knows the size each opening leaves.
    struct Size
    {
        int width, height;
    };
    const Size sizes[] = { { 909, 500 }, { 1400, 770 }, { 800, 440 }, { 1200, 660 }, { 600, 330 } };
    constexpr int openings = 22;

    int windowsAfterFirst = 0, descriptorsAfterFirst = 0;
    juce::int64 firstRoundPeakKb = 0, lastRoundPeakKb = 0;
    juce::Rectangle<int> lastSize;

    for (int i = 0; i < openings; ++i)
    {
        const auto label = formatName() + " opening " + std::to_string (i + 1);
        ASSERT_TRUE (openWindow()) << label << ": the host got no editor";

        // Each opening starts at the size the window was left at.
        if (! lastSize.isEmpty())
        {
            EXPECT_EQ (window->getEditor().getLocalBounds(), lastSize)
                << label << ": opened at " << window->getEditor().getLocalBounds().toString() << ", left at " << lastSize.toString();
        }

        ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs))
            << label << ": \"ima\" did not start\n"
            << ProcessThreads::describe();
        EXPECT_EQ (ProcessThreads::count ("ima"), 1) << label;

        const auto& size = sizes[i % (int) std::size (sizes)];
        lastSize = resizeEditor (size.width, size.height);
        EXPECT_EQ (lastSize, juce::Rectangle<int> (size.width, size.height)) << label << ": got " << lastSize.toString();

        closeWindow();
        ASSERT_TRUE (pumpMessagesUntil ([] { return ! imageThreadRunning(); }, threadTimeoutMs))
            << label << ": \"ima\" still running after the editor closed\n"
            << ProcessThreads::describe();
        EXPECT_EQ (ProcessThreads::count ("ana"), 1) << label;

        pumpMessagesFor (50);

        // Memory use swings with the sizes; a leak shows as a rise between the first and the
        // last round through them.
        const auto sizeRound = i / (int) std::size (sizes);
        auto& peak = sizeRound == 0 ? firstRoundPeakKb : lastRoundPeakKb;
        if (sizeRound == 0 || i >= openings - (int) std::size (sizes))
            peak = juce::jmax (peak, residentMemoryKb());

        if (i == 0)
        {
            windowsAfterFirst = grabber.countAllWindows();
            descriptorsAfterFirst = countOpenFileDescriptors();
        }
    }

    // Whatever one opening leaves behind would be there twenty-one times over.
    EXPECT_LE (grabber.countAllWindows(), windowsAfterFirst + 2) << formatName() << ": X windows left behind";
    EXPECT_LE (countOpenFileDescriptors(), descriptorsAfterFirst + 4) << formatName() << ": file descriptors left behind";
    if (vk::test::ProcessResources::memoryFiguresMeanSomething())
    {
        EXPECT_LE (lastRoundPeakKb, firstRoundPeakKb + 24 * 1024)
            << formatName() << ": memory grew from " << firstRoundPeakKb << " kB to " << lastRoundPeakKb << " kB";
    }
    EXPECT_GT (audioThread->getBlocksProcessed(), 0) << formatName();
}

TEST_P (PluginWindowHostTest, InstanceDestroyedWithItsEditorOpenStopsEveryThread)
{
    ASSERT_TRUE (openWindow()) << formatName() << ": the host got no editor";
    audioThread->start();

    ASSERT_TRUE (pumpMessagesUntil (imageThreadRunning, threadTimeoutMs))
        << formatName() << ": \"ima\" did not start\n"
        << ProcessThreads::describe();

    // Removed in the middle of its work: once the analysis has started on the tone.
    const auto analysisBefore = ProcessThreads::contextSwitches ("ana");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ProcessThreads::contextSwitches ("ana") > analysisBefore + 5; }, threadTimeoutMs))
        << formatName() << ": \"ana\" never ran";

    // As a host removes a plug-in while its window is open: in one message callback the editor
    // component goes first, then the audio stops calling the instance and the instance is
    // released; the instance is deleted right after that callback. (JUCE 7.0.5's VST3 hosting
    // frees its shared run loop with its last instance while the round of the message loop
    // that deletes it may still hold one of that run loop's callbacks: deleting the last
    // instance inside a message callback makes the test host itself use freed memory.)
    bool removed = false;
    juce::MessageManager::callAsync ([this, &removed] {
        window.reset();
        audioThread->stop();
        plugin->releaseResources();
        removed = true;
    });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return removed; }, threadTimeoutMs)) << formatName();
    plugin.reset();

    const auto noneLeft = [] {
        return ProcessThreads::count ("ima") == 0 && ProcessThreads::count ("ana") == 0
               && ProcessThreads::count ("Web Updater") == 0;
    };
    EXPECT_TRUE (pumpMessagesUntil (noneLeft, threadTimeoutMs))
        << formatName() << ": threads left after the instance was deleted\n"
        << ProcessThreads::describe();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginWindowHostTest, testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const testing::TestParamInfo<HostedFormat>& paramInfo) { return vk::test::hostedFormatName (paramInfo.param); });
