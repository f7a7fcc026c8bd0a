#include "framework/gui/controls/ComponentMouseAnimator.h"

#include <limits>

namespace vk::pluginCore
{
ComponentMouseAnimator::HoverGuard::~HoverGuard()
{
    if (animator.state != exited)
        animator.startAnimation (exited);
}

ComponentMouseAnimator::ComponentMouseAnimator() = default;

ComponentMouseAnimator::~ComponentMouseAnimator()
{
    hoverGuard.reset();
    stopTimer();
    detachFromComponent();
}

void ComponentMouseAnimator::setComponent (juce::Component* c)
{
    stopTimer();
    detachFromComponent();

    component = c;

    if (c != nullptr)
    {
        c->addMouseListener (this, true);
        c->addComponentListener (this);
    }

    for (size_t s = entered; s < (size_t) numStates; ++s)
        elapsed[s] = duration[s] = defaultDurationMs;
}

void ComponentMouseAnimator::detachFromComponent()
{
    if (auto* c = component.get())
    {
        c->removeMouseListener (this);
        c->removeComponentListener (this);
    }
}

void ComponentMouseAnimator::startAnimation (AnimationState newState)
{
    elapsed[(size_t) newState] = 0;
    state = newState;
    startTimer (tickInterval);
}

void ComponentMouseAnimator::timerCallback()
{
    // Saturating, so an animator kept busy for weeks never overflows.
    for (auto& e : elapsed)
        e = e > std::numeric_limits<int>::max() - tickInterval ? std::numeric_limits<int>::max() : e + tickInterval;

    // The longest-lived effects are checked first; one still running is enough.
    constexpr AnimationState checkOrder[] = { shown, released, pressed, exited, entered, idle };
    bool allFinished = true;

    for (auto s : checkOrder)
    {
        if (elapsed[(size_t) s] < duration[(size_t) s])
        {
            allFinished = false;
            break;
        }
    }

    if (allFinished)
    {
        state = idle;
        stopTimer();
    }

    animationTick();
}

void ComponentMouseAnimator::animationTick()
{
    if (auto* c = component.get())
        c->repaint();
}

void ComponentMouseAnimator::mouseEnter (const juce::MouseEvent&)
{
    if (hoverGuard != nullptr)
        return;

    hoverGuard = std::make_unique<HoverGuard> (*this);

    if (state != entered)
        startAnimation (entered);
}

void ComponentMouseAnimator::mouseExit (const juce::MouseEvent&)
{
    auto* c = component.get();
    if (c == nullptr)
        return;

    // JUCE reports an exit when the pointer moves into a child, or while a press
    // drags outside: the hover only ends when no pointer is still over us (a touch
    // that has lifted its finger does not count).
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        if (under != nullptr && (under == c || c->isParentOf (under)))
            if (source.getCurrentModifiers().isAnyMouseButtonDown() || ! source.isTouch())
                return;
    }

    hoverGuard.reset();
}

void ComponentMouseAnimator::mouseDown (const juce::MouseEvent&)
{
    if (state != pressed)
        startAnimation (pressed);
}

void ComponentMouseAnimator::mouseUp (const juce::MouseEvent&)
{
    if (state != released)
        startAnimation (released);
}

void ComponentMouseAnimator::componentVisibilityChanged (juce::Component& c)
{
    if (c.isVisible() && state != shown)
        startAnimation (shown);
}
} // namespace vk::pluginCore
