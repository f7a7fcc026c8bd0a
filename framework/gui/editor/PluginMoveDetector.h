#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::pluginCore
{
/** Watches the window that holds a plug-in editor and tells its listeners when

    - a window of another process comes to the front, or this process's window (or no
      window) is in front again;
    - the host window moves on screen (checked only while this process is in front: a move
      made meanwhile is reported on the first tick after);
    - the editor's effective display scale becomes, or stops being, an even integer above 1
      (checked only on ticks that saw a move).

    It polls every 59 ms, and once at construction to record the initial state (nothing is
    reported then, as no listener can be registered yet). The first tick that finds the
    native window reports a move unless the window's top-left corner is exactly at (0, 0).

    Message thread only: built, used and destroyed there; listeners are called there,
    synchronously, in the order they were added. An editor deleted first is simply no longer
    watched.
*/
class PluginMoveDetector : public juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        /** The host window moved. */
        virtual void pluginWindowMoved (PluginMoveDetector* detector) = 0;

        /** True: a window of another process is now in front; false: this process's window
            (or no window) is in front again. */
        virtual void foregroundProcessChanged (PluginMoveDetector* detector, bool otherProcessInFront) = 0;

        /** The even-integer display scale state changed (or, from addListener, is this). */
        virtual void evenIntegerScaleChanged (PluginMoveDetector* detector, bool isEvenIntegerScale) = 0;
    };

    static constexpr int pollIntervalMs = 59;

    /** Watches the window that holds editorToWatch, starting at once. */
    explicit PluginMoveDetector (juce::Component& editorToWatch);
    ~PluginMoveDetector() override;

    /** Tells the listener the current even-scale state first, then adds it. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** One poll of the foreground process, the window position and the display scale. */
    void timerCallback() override;

private:
    template <typename Callback>
    void callListeners (Callback&& callback);

    juce::ListenerList<Listener> listeners;
    juce::Component::SafePointer<juce::Component> editor;
    juce::Component::SafePointer<juce::Component> topLevelComponent;
    juce::Point<float> lastWindowPosition;
    bool processInFront = false;
    bool evenIntegerScale = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginMoveDetector)
};
} // namespace vk::pluginCore
