#pragma once

#include "framework/PluginGlobalSettings.h"
#include "framework/PluginProcessor.h"
#include "framework/UpdateChecker.h"
#include "framework/gui/editor/CornerDrag.h"
#include "framework/gui/editor/EditorBoundsConstrainer.h"
#include "framework/gui/editor/PluginMoveDetector.h"
#include "framework/gui/editor/UpdateChangeLogComponent.h"
#include "framework/gui/look/DefaultPluginLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace vk::pluginCore
{
/** The base of every plug-in window made with the framework.

    It gives the window a resizable size with a corner resizer, limits taken from the
    derived class and from the display the window is on, and the last size remembered in
    the processor (per instance) and in the per-user settings (for new instances); the web
    update check on a 24-hour schedule with the change-log overlay when a newer version is
    found; a watcher on the host window that closes open popup menus when the window moves
    or another application comes to the front; and the answer to the host's question which
    parameter a clicked control belongs to.

    The processor creates the editor through PluginProcessor::createPluginEditor and then
    calls initialiseEditor once. Everything here runs on the message thread.
*/
class PluginEditor : public juce::AudioProcessorEditor,
                     public UpdateChecker::Listener,
                     public PluginMoveDetector::Listener
{
public:
    using DefaultPluginLookAndFeel = vk::pluginCore::DefaultPluginLookAndFeel;

    /** The process-wide default look-and-feel holder, shared by all open editors. */
    static std::shared_ptr<DefaultPluginLookAndFeel> getDefaultLookAndFeel();

    struct SizeLimits
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };

    explicit PluginEditor (PluginProcessor&);
    ~PluginEditor() override;

    /** The first-show set-up: update check, size and size limits. Called once, right after the
        derived editor's constructor. */
    void initialiseEditor();

    /** Called after every size change of the editor. */
    void handleEditorResized();

    /** Tells the window the editor is embedded in (a plug-in wrapper's window inside a host)
        the smallest, largest and current size of the editor and its aspect ratio, so that the
        host offers exactly those. The sizes are the window's own: the editor's scaled by the
        scale the host gives the editor (a transform the wrapper puts on it), as the wrapper
        sizes its window. Called after every change of the editor's or that window's size, of
        the scale and of the size limits; a derived editor that changes the constrainer's
        ratio calls it too. */
    void updateHostSizeHints();

    /** The host's scale for the editor (applied as a transform by the plug-in wrapper): the
        display's limits are counted in the editor's pixels again, and the host told. */
    void setScaleFactor (float newScale) override;

    /** Shows the change-log overlay over the whole editor (every other child disabled), or hides
        it (every child enabled again). */
    void showChangeLog (bool show);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override {}
    void parentHierarchyChanged() override;
    /** Paints nothing; rewrites the host window's size hints after a new window's first paint
        (a derived editor that overrides it calls this one). */
    void paintOverChildren (juce::Graphics&) override;
    void focusLost (FocusChangeType) override;
    int getControlParameterIndex (juce::Component&) override;

    virtual SizeLimits getEditorSizeLimits() = 0;

    /** Width divided by height, 0 for a free ratio. */
    virtual double getFixedAspectRatio() = 0;

    /** Side of the resizer corner: 5 % of the editor's height. */
    virtual int getResizerSize();

    void versionInfoReceived (UpdateChecker*, bool newVersionAvailable, juce::int64 releaseDateMs) override;
    void changeLogReceived (UpdateChecker*, const juce::String& changeLog) override;
    void pluginWindowMoved (PluginMoveDetector*) override;
    void foregroundProcessChanged (PluginMoveDetector*, bool otherProcessInFront) override;
    void evenIntegerScaleChanged (PluginMoveDetector*, bool) override {}

    /** The user area of the display the editor is on (logical pixels); empty when the desktop
        reports no display. */
    virtual juce::Rectangle<int> getUserAreaOfEditorDisplay() const;

    /** How long the editor waits for the update thread to end before a change-log restart. */
    static constexpr int changeLogRestartWaitMs = 50;

    /** How long a size the corner's drag asked for may go unshown while the host's windows
        stay as they are, before the editor takes it back (see CornerDrag). */
    static constexpr int hostAnswerTimeMs = CornerDrag::hostAnswerTimeMs;

    /** Height the window keeps free below a display's user area. */
    static constexpr int displayHeightMargin = 90;

    //==============================================================================
    struct PluginEditorListener : public juce::ComponentListener
    {
        explicit PluginEditorListener (PluginEditor& e) : editor (e) {}
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        PluginEditor& editor;
    };

protected:
    /** Records a version check that ended now ("lastVersionCheck"), whether or not its result is
        shown: a derived editor that drops a result still calls this, or the check would repeat
        at every opening. */
    void recordVersionCheck();

    std::shared_ptr<DefaultPluginLookAndFeel> defaultLookAndFeel;
    std::unique_ptr<juce::ResizableCornerComponent> resizerCorner;
    std::unique_ptr<PluginEditorListener> editorListener;
    PluginGlobalSettings globalSettings;
    PluginProcessor& processor;
    UpdateChangeLogComponent changeLogComponent;
    std::unique_ptr<PluginMoveDetector> moveDetector;
    EditorBoundsConstrainer constrainer { this };
    std::unique_ptr<UpdateChecker> updateChecker;
    bool checkForUpdates = true;
    juce::int64 lastVersionCheck = 0;
    juce::int64 lastChangeLogTime = 0;
    bool initialised = false;
    /** The window the editor is in changed: its size hints are written again after it is first
        painted, because JUCE rewrites a new window's position and size (and with them the
        whole of its size hints) when it first paints it. */
    bool hintsWaitForFirstPaint = false;

public:
    /** Read access for the window's parts (the settings panel listens to the detector). */
    PluginMoveDetector* getMoveDetector() const noexcept { return moveDetector.get(); }
    UpdateChecker* getUpdateChecker() const noexcept { return updateChecker.get(); }
    UpdateChangeLogComponent& getChangeLogComponent() noexcept { return changeLogComponent; }
    juce::ResizableCornerComponent* getResizerCorner() const noexcept { return resizerCorner.get(); }
    EditorBoundsConstrainer& getSizeConstrainer() noexcept { return constrainer; }
    PluginProcessor& getPluginProcessor() const noexcept { return processor; }

private:
    void setAllChildrenEnabled (bool enabled);

    /** Records the editor's size (the processor's size of this instance and, once initialised,
        the default size of new instances), but only while the window the editor is in shows
        the whole of it: a size a host cuts off is never the one the next opening starts at. */
    void storeSizeIfShown();
    bool isShownWhole();

    /** A number of the display's pixels counted in the editor's own (fewer at a host's scale
        above 1), rounded down. */
    int toEditorPixels (int displayPixels) const;

    /** Looks again, every so often while a size waits to be shown, whether it is shown now,
        and whether the host answered a size the corner's drag asked for (CornerDrag). */
    struct WaitingSizeWatcher : public juce::Timer
    {
        explicit WaitingSizeWatcher (PluginEditor& e) : editor (e) {}

        void start();
        void timerCallback() override;

        PluginEditor& editor;
    };

    void checkWaitingSize();
    std::optional<juce::Rectangle<int>> getUnclippedAreaOfWindow() const;

    /** The native window of the plug-in wrapper the editor is embedded in, if it has one. */
    juce::ComponentPeer* getEmbeddingPeer() const;

    /** Follows the top of the editor's parent chain (the plug-in wrapper's window): its size
        decides whether the editor is shown whole, and its moves and resizes make JUCE rewrite
        the size hints of its native window. */
    struct HostWindowWatcher : public juce::ComponentListener
    {
        explicit HostWindowWatcher (PluginEditor& e) : editor (e) {}
        ~HostWindowWatcher() override { watch (nullptr); }

        void watch (juce::Component* window);
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component&) override { watch (nullptr); }

        PluginEditor& editor;
        juce::WeakReference<juce::Component> watched;
    };

    HostWindowWatcher hostWindowWatcher { *this };
    WaitingSizeWatcher waitingSizeWatcher { *this };

    /** Limits the constrainer (the host's resizes) to the display's user area less the
        height margin, in the editor's pixels; nothing without a display. */
    void capConstrainerToDisplay (juce::Rectangle<int> userArea);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
} // namespace vk::pluginCore
