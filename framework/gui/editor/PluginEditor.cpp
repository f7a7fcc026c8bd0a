#include "framework/gui/editor/PluginEditor.h"

#include "framework/GlobalSettingsIDs.h"
#include "framework/JuceCompat.h"
#include "framework/ThreadRules.h"
#include "framework/gui/controls/PluginSliderControl.h"
#include "framework/gui/controls/PluginToggleControl.h"
#include "framework/gui/look/LookAndFeel.h"
#include "framework/platform/PlatformWindow.h"

#include <cmath>
#include <utility>

namespace vk::pluginCore
{
namespace
{
constexpr juce::int64 oneDayMs = 86'400'000;
constexpr juce::int64 oneWeekMs = 604'800'000;
} // namespace

std::shared_ptr<PluginEditor::DefaultPluginLookAndFeel> PluginEditor::getDefaultLookAndFeel()
{
    return DefaultPluginLookAndFeel::getDefaultLookAndFeel();
}

PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      defaultLookAndFeel (getDefaultLookAndFeel()),
      processor (p)
{
    NURE_ASSERT_MESSAGE_THREAD();
    moveDetector = std::make_unique<PluginMoveDetector> (*this);
    moveDetector->addListener (this);

    auto& settings = globalSettings.getTree();
    lastVersionCheck = settings.getProperty (GlobalSettingsIDs::lastVersionCheck, juce::String()).toString().getLargeIntValue();
    lastChangeLogTime = settings.getProperty (GlobalSettingsIDs::lastChangeLogTime, juce::String()).toString().getLargeIntValue();
    checkForUpdates = settings.getProperty (GlobalSettingsIDs::checkForUpdates, "1").toString() == "1";

    setConstrainer (&constrainer);
    setResizable (true, false);

    resizerCorner = std::make_unique<juce::ResizableCornerComponent> (this, &constrainer);
    addAndMakeVisible (*resizerCorner);
    resizerCorner->setAlwaysOnTop (true);

    editorListener = std::make_unique<PluginEditorListener> (*this);
    addComponentListener (editorListener.get());

    updateChecker = std::make_unique<UpdateChecker> (UpdateChecker::ProductInfo::forRunningHost (
        processor.getName(), processor.getVersionString (false), juce::URL (processor.getReleaseNotesURL())));
    updateChecker->addListener (this);

    changeLogComponent.onClose = changeLogComponent.onProceed = [this] {
        changeLogComponent.setVisible (false);
        setAllChildrenEnabled (true);
    };

    addChildComponent (changeLogComponent);
    addMouseListener (this, true);
}

PluginEditor::~PluginEditor()
{
    // A size still waiting may be shown whole by now (a host's windows grow without telling the
    // plug-in): the last look before the window goes, when the window system can still answer
    // (a host may have destroyed its windows first).
    waitingSizeWatcher.stopTimer();

    if (getUnclippedAreaOfWindow().has_value())
        storeSizeIfShown();

    removeComponentListener (editorListener.get());
    updateChecker->removeListener (this);
    juce::PopupMenu::dismissAllActiveMenus();
    // Stopping the checker cancels a pending request at once, so a silent server
    // cannot hold the host's message thread here.
    updateChecker.reset();
}

void PluginEditor::initialiseEditor()
{
    NURE_ASSERT_MESSAGE_THREAD();
    updateChecker->updateURL = juce::URL (processor.getReleaseNotesURL());

    if (checkForUpdates && juce::Time::currentTimeMillis() >= lastVersionCheck + oneDayMs)
        updateChecker->startThread();

    changeLogComponent.setDownloadUrl (processor.getProductPageURL());

    setSize (processor.getEditorWidth(), processor.getEditorHeight());

    const auto limits = getEditorSizeLimits();
    const auto minWidth = juce::jmax (0, limits.minWidth);
    const auto minHeight = juce::jmax (0, limits.minHeight);
    constrainer.setSizeLimits (minWidth, minHeight, juce::jmax (minWidth, limits.maxWidth),
                               juce::jmax (minHeight, limits.maxHeight));
    constrainer.setFixedAspectRatio (juce::jmax (0.0, getFixedAspectRatio()));
    // The display's cap holds for the host's resizes from the start, not only after the next one.
    capConstrainerToDisplay (getUserAreaOfEditorDisplay());
    constrainer.setBoundsForComponent (this, getBounds(), false, false, false, false);

    sendLookAndFeelChange();
    initialised = true;
}

juce::Rectangle<int> PluginEditor::getUserAreaOfEditorDisplay() const
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        return display->userArea;

    return {};
}

void PluginEditor::handleEditorResized()
{
    const auto w = getWidth(), h = getHeight();

    if (auto* look = dynamic_cast<LookAndFeel*> (&getLookAndFeel()))
    {
        look->editorWidth = w;
        look->editorHeight = h;
    }

    changeLogComponent.setBounds (0, 0, w, h);

    const auto userArea = getUserAreaOfEditorDisplay();

    // Without any display there is nothing to fit into: keep the size rather than shrink to nothing.
    if (! userArea.isEmpty())
    {
        const auto displayWidth = toEditorPixels (userArea.getWidth()), displayHeight = userArea.getHeight();
        // One height cap for both the host's resizes (through the constrainer) and this check,
        // so that no height is accepted here and refused there.
        const auto maxHeight = toEditorPixels (displayHeight - displayHeightMargin);
        const auto ratio = (float) juce::jmax (0.0, getFixedAspectRatio());
        capConstrainerToDisplay (userArea);

        const auto freeRatio = approximatelyEqual (ratio, 0.0f);

        if (w > displayWidth)
        {
            const auto newWidth = toEditorPixels (userArea.getWidth() - 10);
            const auto newHeight = freeRatio ? (h > maxHeight ? toEditorPixels (displayHeight - 100) : h)
                                             : juce::roundToInt ((float) newWidth / ratio);
            setBounds (getX(), getY(), newWidth, newHeight);
            return;
        }

        if (h > maxHeight)
        {
            const auto newHeight = toEditorPixels (displayHeight - 100);
            const auto newWidth = freeRatio ? (w > displayWidth ? toEditorPixels (userArea.getWidth() - 10) : w)
                                            : juce::roundToInt ((float) newHeight * ratio);
            setBounds (getX(), getY(), newWidth, newHeight);
            return;
        }
    }

    juce::PopupMenu::dismissAllActiveMenus();

    const auto s = getResizerSize();
    resizerCorner->setBounds (w - s, h - s, s, s);

    // The size waits to be shown; during the corner's drag it may be the host's answer to the
    // drag, which may stop it (CornerDrag).
    constrainer.getCornerDrag().sizeTaken (getLocalBounds());
    waitingSizeWatcher.start();
    storeSizeIfShown();
    updateHostSizeHints();
}

int PluginEditor::toEditorPixels (int displayPixels) const
{
    // A host's scale (a transform the plug-in wrapper puts on the editor) makes each of the
    // editor's pixels that many of the display's logical ones. (The desktop's own scale is not
    // counted: the display's user area is given in its logical pixels.)
    juce::AffineTransform transform;

    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        transform = transform.followedBy (c->getTransform());

    const auto scale = std::sqrt (std::abs ((double) transform.getDeterminant()));
    return scale > 0.0 ? (int) std::floor (displayPixels / scale) : displayPixels;
}

void PluginEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    handleEditorResized();
}

bool PluginEditor::isShownWhole()
{
    auto* window = getTopLevelComponent();

    if (window == this)
        return true;

    const auto area = window->getLocalArea (this, getLocalBounds());

    if (! window->getLocalBounds().contains (area))
        return false;

    // The host's own windows may cut off what its window of the plug-in holds.
    if (const auto unclipped = getUnclippedAreaOfWindow())
        return unclipped->contains (area);

    return true;
}

std::optional<juce::Rectangle<int>> PluginEditor::getUnclippedAreaOfWindow() const
{
    if (auto* peer = getEmbeddingPeer())
        return PlatformWindow::getUnclippedArea (*peer);

    return {};
}

void PluginEditor::storeSizeIfShown()
{
    NURE_ASSERT_MESSAGE_THREAD();
    // A plug-in wrapper whose host has not followed the editor yet holds a smaller window; the
    // size is stored once the window has grown to show it (see HostWindowWatcher and
    // WaitingSizeWatcher).
    if (! constrainer.getCornerDrag().isSizeWaiting() || ! isShownWhole())
        return;

    constrainer.getCornerDrag().shownWhole (getLocalBounds());
    waitingSizeWatcher.stopTimer();
    const auto w = getWidth(), h = getHeight();

    // The size is saved with the state: a new one is a change the host must hear of, unless it
    // is the first the window ever had (opening a window changes nothing the user made).
    if (processor.editorWidth > 0 && processor.editorHeight > 0 && (processor.editorWidth != w || processor.editorHeight != h))
        processor.stateChangeNotifier.stateChanged();

    processor.editorWidth = w;
    processor.editorHeight = h;

    if (initialised)
    {
        globalSettings.getTree().setProperty (GlobalSettingsIDs::defaultWidth, juce::String (w), nullptr);
        globalSettings.getTree().setProperty (GlobalSettingsIDs::defaultHeight, juce::String (h), nullptr);
    }
}

juce::ComponentPeer* PluginEditor::getEmbeddingPeer() const
{
    // Not a desktop window of JUCE's own (a stand-alone application's window keeps its own
    // limits): the window of the plug-in wrapper that holds the editor inside the host's.
    auto* window = getTopLevelComponent();

    if (window == this || dynamic_cast<juce::TopLevelWindow*> (window) != nullptr)
        return nullptr;

    return window->getPeer();
}

void PluginEditor::updateHostSizeHints()
{
    if (auto* peer = getEmbeddingPeer())
    {
        // Each of the editor's sizes as the window that holds it: its area in the window (scaled
        // by the host's scale), rounded outwards, as the plug-in wrappers size their window.
        auto& window = peer->getComponent();
        const auto inWindow = [&] (juce::Rectangle<int> size) {
            return window.getLocalArea (this, size.withZeroOrigin()).withZeroOrigin();
        };

        PlatformWindow::setSizeHints (*peer, inWindow (constrainer.getSmallestSize()), inWindow (constrainer.getLargestSize()),
                                      inWindow (getLocalBounds()), constrainer.getFixedAspectRatio());
    }
}

void PluginEditor::WaitingSizeWatcher::start()
{
    if (isTimerRunning())
        return;

    const auto now = juce::Time::getMillisecondCounter();
    editor.constrainer.getCornerDrag().lookingStarted (now, editor.getUnclippedAreaOfWindow());
    startTimer (editor.constrainer.getCornerDrag().getNextLookInMs (now));
}

void PluginEditor::WaitingSizeWatcher::timerCallback()
{
    editor.checkWaitingSize();

    // A wait that goes on (a host that never shows the whole window) is looked at less often.
    if (isTimerRunning())
        if (const auto next = editor.constrainer.getCornerDrag().getNextLookInMs (juce::Time::getMillisecondCounter());
            next != getTimerInterval())
            startTimer (next);
}

void PluginEditor::checkWaitingSize()
{
    storeSizeIfShown();

    auto& drag = constrainer.getCornerDrag();

    if (! drag.isWaitingForDraggedSize())
        return;

    // The editor goes back to the last size shown whole (asking the host for that size again,
    // which undoes what a host did to its own widget), and the rest of the drag leaves it so.
    if (drag.isUnansweredAt (juce::Time::getMillisecondCounter(), getUnclippedAreaOfWindow()))
        setSize (drag.getLastSizeShownWhole().getWidth(), drag.getLastSizeShownWhole().getHeight());
}

void PluginEditor::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    hostWindowWatcher.watch (window != this ? window : nullptr);
    updateHostSizeHints();
    hintsWaitForFirstPaint = true;

    // What the window shows where a host has just made it larger, before it is painted.
    if (auto* peer = getEmbeddingPeer())
        PlatformWindow::setBackgroundColour (*peer, findColour (juce::ResizableWindow::backgroundColourId));
}

void PluginEditor::paintOverChildren (juce::Graphics&)
{
    if (std::exchange (hintsWaitForFirstPaint, false))
        updateHostSizeHints();
}

void PluginEditor::HostWindowWatcher::watch (juce::Component* window)
{
    if (watched == window)
        return;

    if (auto* previous = watched.get())
        previous->removeComponentListener (this);

    watched = window;

    if (window != nullptr)
        window->addComponentListener (this);
}

void PluginEditor::HostWindowWatcher::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // JUCE has just rewritten the native window's size hints with only its position and size.
    editor.updateHostSizeHints();

    if (wasResized)
        editor.storeSizeIfShown();
}

void PluginEditor::capConstrainerToDisplay (juce::Rectangle<int> userArea)
{
    if (userArea.isEmpty())
        return;

    constrainer.setMaximumWidth (juce::jmax (constrainer.getMinimumWidth(), toEditorPixels (userArea.getWidth())));
    constrainer.setMaximumHeight (juce::jmax (constrainer.getMinimumHeight(), toEditorPixels (userArea.getHeight() - displayHeightMargin)));
    constrainer.setFixedAspectRatio (juce::jmax (0.0, getFixedAspectRatio()));
}

int PluginEditor::getResizerSize()
{
    return juce::roundToInt ((double) getHeight() * 0.05);
}

void PluginEditor::focusLost (FocusChangeType)
{
    juce::PopupMenu::dismissAllActiveMenus();
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    juce::String id;

    if (auto* slider = component.findParentComponentOfClass<PluginSliderControl>())
        id = slider->getParameterIDs()[0];
    else if (auto* toggle = component.findParentComponentOfClass<PluginToggleControl>())
        id = toggle->getParameterID();
    else
        id = component.getComponentID();

    if (id.isNotEmpty())
        if (auto* parameter = processor.apvts.getParameter (id))
            return parameter->getParameterIndex();

    return -1;
}

void PluginEditor::versionInfoReceived (UpdateChecker* checker, bool newVersionAvailable, juce::int64 releaseDateMs)
{
    NURE_ASSERT_MESSAGE_THREAD();
    const auto now = juce::Time::currentTimeMillis();

    if (newVersionAvailable && (now < releaseDateMs + oneDayMs || lastChangeLogTime + oneWeekMs < now))
    {
        checker->waitForThreadToExit (changeLogRestartWaitMs);
        checker->changeLogMode = true;
        checker->startThread();
    }

    recordVersionCheck();
}

void PluginEditor::recordVersionCheck()
{
    NURE_ASSERT_MESSAGE_THREAD();
    globalSettings.getTree().setProperty (GlobalSettingsIDs::lastVersionCheck, juce::String (juce::Time::currentTimeMillis()), nullptr);
}

void PluginEditor::changeLogReceived (UpdateChecker*, const juce::String& changeLog)
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (changeLog.isEmpty())
        return;

    // Recorded only now that a change log really arrived: a request that never started or
    // failed must not hold the next one off for a week.
    globalSettings.getTree().setProperty (GlobalSettingsIDs::lastChangeLogTime,
                                          juce::String (juce::Time::currentTimeMillis()), nullptr);

    changeLogComponent.setChangeLog (changeLog);
    showChangeLog (true);
}

void PluginEditor::showChangeLog (bool show)
{
    if (show)
    {
        changeLogComponent.toFront (true);
        changeLogComponent.setVisible (true);
        setAllChildrenEnabled (false);
        changeLogComponent.setEnabled (true);
    }
    else
    {
        changeLogComponent.setVisible (false);
        setAllChildrenEnabled (true);
    }
}

void PluginEditor::setAllChildrenEnabled (bool enabled)
{
    for (auto* child : getChildren())
        child->setEnabled (enabled);
}

void PluginEditor::pluginWindowMoved (PluginMoveDetector*)
{
    juce::PopupMenu::dismissAllActiveMenus();
}

void PluginEditor::foregroundProcessChanged (PluginMoveDetector*, bool otherProcessInFront)
{
    if (otherProcessInFront)
        juce::PopupMenu::dismissAllActiveMenus();
}

void PluginEditor::PluginEditorListener::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        editor.handleEditorResized();
}
} // namespace vk::pluginCore
