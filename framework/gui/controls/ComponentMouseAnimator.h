#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace vk::pluginCore
{
/** Watches one component's mouse and visibility events and, for a short time
    after each of them, repaints that component on a fixed 40 ms tick.

    For every kind of event it keeps how long ago its animation started (elapsed)
    and how long it lasts (duration), so painting code can turn them into hover,
    press and appear effects. Once every animation has run its course the state
    returns to idle and the timer stops: with the default durations that is the
    fourth tick after the latest event.

    A hover lasts from mouse enter until the pointer has really left the component
    and its children: moving into a child keeps it, and so does a mouse source
    still pressed on it.

    Message thread only.
*/
class ComponentMouseAnimator : public juce::Timer,
                               public juce::MouseListener,
                               public juce::ComponentListener
{
public:
    enum AnimationState
    {
        idle = 0,
        entered = 1,
        exited = 2,
        pressed = 3,
        released = 4,
        shown = 5
    };

    static constexpr int numStates = 6;
    static constexpr int defaultTickIntervalMs = 40;
    static constexpr int defaultDurationMs = 160;

    ComponentMouseAnimator();
    ~ComponentMouseAnimator() override;

    /** Watches c (and the mouse events of all its children) instead of the current
        component; every animation counts as finished afterwards. With null the
        animator only lets go of the previous component. */
    void setComponent (juce::Component* c);

    juce::Component* getComponent() const noexcept { return component.get(); }

    AnimationState getState() const noexcept { return state; }
    int getElapsed (AnimationState s) const noexcept { return elapsed[(size_t) s]; }
    int getDuration (AnimationState s) const noexcept { return duration[(size_t) s]; }
    int getTickInterval() const noexcept { return tickInterval; }

    /** One animation step; also called on the tick that ends the animation. */
    void timerCallback() override;

    /** Called on every tick; repaints the watched component if it still exists. */
    virtual void animationTick();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void componentVisibilityChanged (juce::Component&) override;

private:
    /** Lives while the pointer hovers; its end starts the exit animation. */
    struct HoverGuard
    {
        explicit HoverGuard (ComponentMouseAnimator& a) : animator (a) {}
        ~HoverGuard();

        ComponentMouseAnimator& animator;
    };

    void startAnimation (AnimationState newState);
    void detachFromComponent();

    juce::WeakReference<juce::Component> component;
    int tickInterval = defaultTickIntervalMs;
    std::array<int, numStates> elapsed {};
    std::array<int, numStates> duration {};
    AnimationState state = idle;
    std::unique_ptr<HoverGuard> hoverGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentMouseAnimator)
};
} // namespace vk::pluginCore
