/*
 * Stateless helpers test display scale, modifier keys and empty trees. ComponentVisibilityObserver
 * pairs two sources through its Pimpl. A ComponentMovementWatcher reports the component's own
 * showing state at once. A 40 ms timer polls whether its native window is shown. Each half keeps
 * its last value, and a change in either one sends the logical AND of both to onVisibilityChanged.
 */
#include "framework/gui/editor/GuiUtils.h"

#include "framework/platform/PlatformWindow.h"

#include <cmath>

namespace vk::pluginCore::GuiUtils
{
bool isEvenIntegerScaleFactor (double effectiveScale) noexcept
{
    // Exact on purpose: only a scale at which every design pixel covers whole device
    // pixel pairs counts, so 2.0000001 is not even.
    return effectiveScale > 1.0 && std::fmod (effectiveScale, 2.0) == 0.0;
}

bool isOnEvenIntegerScale (const juce::Component& c)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds());

    if (display == nullptr)
        return false;

    const auto componentScale = (double) juce::Component::getApproximateScaleFactorForComponent (&c);
    // A component scale of 1.0 on a display of scale 2.0 gives 2, even; 1.25 on the same display
    // gives 2.5, not even.
    return isEvenIntegerScaleFactor (componentScale * display->scale);
}

bool isCtrlAltClick (const juce::MouseEvent& e) noexcept
{
    return isCtrlAltDown (e.mods);
}

bool isCtrlAltDown (juce::ModifierKeys keys) noexcept
{
    return keys.isCtrlDown() && keys.isAltDown();
}

bool isNullOrEmpty (const juce::ValueTree& tree)
{
    return ! tree.isValid() || (tree.getNumProperties() == 0 && tree.getNumChildren() == 0);
}

//==============================================================================
struct ComponentVisibilityObserver::Pimpl final : public juce::ComponentMovementWatcher,
                                                  public juce::Timer
{
    static constexpr int pollIntervalMs = 40;

    Pimpl (juce::Component& c, ComponentVisibilityObserver& o)
        : juce::ComponentMovementWatcher (&c),
          component (&c),
          owner (o),
          componentShowing (c.isShowing())
    {
        // peerShowing starts false, so a window already shown is reported on the first tick rather
        // than during construction.
        startTimer (pollIntervalMs);
    }

    // The watcher base unregisters itself from the component and its parents.
    ~Pimpl() override { stopTimer(); }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    // Required overrides of the watcher base: moves and peer changes alter nothing reported, and a
    // new peer is picked up by the next poll.
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}

    void componentVisibilityChanged() override
    {
        // The SafePointer is null once the component is deleted, which reads as not showing.
        const bool nowShowing = component != nullptr && component->isShowing();

        // Visibility events also fire for parents whose change leaves isShowing as it was; those
        // report nothing.
        if (nowShowing == componentShowing)
            return;

        componentShowing = nowShowing;

        if (owner.onVisibilityChanged)
            owner.onVisibilityChanged (peerShowing && componentShowing);
    }

    void timerCallback() override
    {
        const bool nowShowing = isNativeWindowShowing();

        if (nowShowing == peerShowing)
            return;

        peerShowing = nowShowing;

        if (owner.onVisibilityChanged)
            owner.onVisibilityChanged (peerShowing && componentShowing);
    }

    bool isNativeWindowShowing() const
    {
        if (component == nullptr)
            return false;

        auto* peer = component->getPeer();
        // No peer, as for a component not yet on the desktop, counts as not shown.
        return peer != nullptr && PlatformWindow::isPeerShowing (*peer);
    }

    juce::Component::SafePointer<juce::Component> component;
    ComponentVisibilityObserver& owner;
    bool componentShowing;
    bool peerShowing = false;

    JUCE_DECLARE_NON_COPYABLE (Pimpl)
};

ComponentVisibilityObserver::ComponentVisibilityObserver (juce::Component& componentToObserve)
    : pimpl (std::make_unique<Pimpl> (componentToObserve, *this))
{
}

ComponentVisibilityObserver::~ComponentVisibilityObserver() = default;

juce::Timer& ComponentVisibilityObserver::getPollTimer() noexcept
{
    // The Pimpl is the timer itself, so a test calling its timerCallback runs the real poll.
    return *pimpl;
}
} // namespace vk::pluginCore::GuiUtils
