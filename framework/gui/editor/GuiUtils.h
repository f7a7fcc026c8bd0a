#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vk::pluginCore
{
/** Small window helpers shared by the framework's plug-in windows. Message thread only;
    none of them has side effects. */
namespace GuiUtils
{
/** True when an effective display scale (component scale times display scale) is an
        even integer above 1: 2, 4, 6 ... exactly. 1, 1.5, 3 or 2.0000001 give false. */
bool isEvenIntegerScaleFactor (double effectiveScale) noexcept;

/** The even-integer test for the display that c's screen bounds cover most: c's
        approximate scale factor times that display's scale. False when no display is found. */
bool isOnEvenIntegerScale (const juce::Component& c);

/** The event's modifier keys hold both ctrl and alt. */
bool isCtrlAltClick (const juce::MouseEvent& e) noexcept;

/** The keys hold both ctrl and alt. */
bool isCtrlAltDown (juce::ModifierKeys keys) noexcept;

/** The tree is invalid, or has neither a property nor a child. */
bool isNullOrEmpty (const juce::ValueTree& tree);

//==============================================================================
/** Tells whether a component can really be seen: the component is showing
        (juce::Component::isShowing, reported at once through the component's and its
        parents' visibility events) and its native window is shown by the window system
        (polled every 40 ms, because hosts hide and show plug-in windows without any
        component event).

        onVisibilityChanged receives the combined value whenever either half changes, so the
        same value may arrive twice in a row; nothing is reported during construction. A
        component that is visible in a window that is already showing is reported true on
        the first 40 ms tick.

        Message thread only: built, used and destroyed there; the callback is called there.
    */
class ComponentVisibilityObserver
{
public:
    /** Starts watching. The component may be deleted before the observer: it then
            reads as not showing. */
    explicit ComponentVisibilityObserver (juce::Component& componentToObserve);
    ~ComponentVisibilityObserver();

    /** Called with (component showing and native window showing) when either changes. */
    std::function<void (bool)> onVisibilityChanged;

private:
    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;

    // Lets tests run the 40 ms poll by hand instead of waiting for it.
    juce::Timer& getPollTimer() noexcept;
    friend struct ComponentVisibilityObserverTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentVisibilityObserver)
};
} // namespace GuiUtils
} // namespace vk::pluginCore
