/*
 * Tests ComponentMouseAnimator, which follows the mouse and visibility events of the component it
 * is attached to, sets an AnimationState and runs a timer that advances each state's elapsed time
 * towards its duration. The fixture places a panel with a child in a TestWindow and drives it with
 * DesktopMouse. CountingAnimator lets a test call timerCallback by hand and count animationTick
 * calls, so the timing does not depend on a running timer. With a 40 ms tick and a 160 ms
 * duration, an animation that starts at 0 ends on its fourth tick, which most cases check.
 */
#include "framework/gui/controls/ComponentMouseAnimator.h"
#include "framework/gui/controls/AnimatedComponent.h"
#include "framework/gui/controls/AnimatedTextButton.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/TestWindow.h"

#include <gtest/gtest.h>

using namespace vk::pluginCore;
using vk::test::DesktopMouse;
using vk::test::TestWindow;

namespace
{
using State = ComponentMouseAnimator::AnimationState;

/** Counts its ticks; the test calls timerCallback itself instead of waiting 40 ms. */
class CountingAnimator : public ComponentMouseAnimator
{
public:
    // Counts before handing on to the base, so the tick that ends an animation is counted too.
    void animationTick() override
    {
        ++ticks;
        ComponentMouseAnimator::animationTick();
    }

    /** Runs ticks by hand until the timer stops (at most limit); returns how many ran. */
    int tickUntilStopped (int limit = 100)
    {
        int n = 0;
        // The limit ends the loop after 100 ticks if the timer never stops, so a failing case
        // reports a count instead of hanging.
        while (isTimerRunning() && n < limit)
        {
            // Runs the same callback a firing timer would, without waiting for the 40 ms interval.
            timerCallback();
            ++n;
        }
        return n;
    }

    int ticks = 0;
};

/** A watched panel with a child in its right half, in a desktop window. */
class Animation : public ::testing::Test
{
protected:
    Animation()
    {
        panel.setBounds (10, 10, 200, 100);
        // The child covers x 100 to 200 of the 200-wide panel, its right half, so moving into it
        // stays inside the panel.
        child.setBounds (100, 0, 100, 100);
        panel.addAndMakeVisible (child);
        window.addAndMakeVisible (panel);
        // Attached after the panel is already in the window, which the first test checks starts no
        // animation.
        animator.setComponent (&panel);
    }

    TestWindow window;
    // Declared after the window, so it is constructed after it, as members are built in
    // declaration order.
    DesktopMouse mouse { window };
    juce::Component panel, child;
    // Declared last, so it is destroyed first, while the panel it watches still exists.
    CountingAnimator animator;
};
} // namespace

TEST_F (Animation, AttachingFinishesEveryAnimationAndStartsNothing)
{
    EXPECT_FALSE (animator.isTimerRunning());
    EXPECT_EQ (animator.getState(), State::idle);
    EXPECT_EQ (animator.getTickInterval(), 40);
    EXPECT_EQ (animator.getDuration (State::idle), 0);
    for (auto s : { State::entered, State::exited, State::pressed, State::released, State::shown })
    {
        // 160 is four ticks of 40 ms; attaching sets each state's elapsed time to its full
        // duration, so none counts as running.
        EXPECT_EQ (animator.getDuration (s), 160);
        EXPECT_EQ (animator.getElapsed (s), 160);
    }
}

TEST_F (Animation, HoverPressReleaseRunsUntilTheFourthTickAfterTheLastEvent)
{
    mouse.moveTo (panel, { 20, 20 });
    EXPECT_EQ (animator.getState(), State::entered);
    EXPECT_TRUE (animator.isTimerRunning());
    EXPECT_EQ (animator.getTimerInterval(), 40);

    // One tick adds one interval: entered goes from 0 to 40.
    animator.timerCallback();
    EXPECT_EQ (animator.getElapsed (State::entered), 40);

    mouse.click (panel, { 20, 20 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    // A click is a press and a release, so the state ends at released, with both the pressed and
    // released animations restarted at 0.
    EXPECT_EQ (animator.getState(), State::released);
    EXPECT_EQ (animator.getElapsed (State::pressed), 0);
    EXPECT_EQ (animator.getElapsed (State::released), 0);

    animator.ticks = 0;
    // Released goes 40, 80, 120, 160: the fourth tick reaches the duration and stops the timer.
    EXPECT_EQ (animator.tickUntilStopped(), 4);
    EXPECT_EQ (animator.ticks, 4) << "the last tick still repaints";
    EXPECT_EQ (animator.getState(), State::idle);
    EXPECT_EQ (animator.getElapsed (State::released), 160);
}

TEST_F (Animation, MovingIntoAChildKeepsTheHover)
{
    mouse.moveTo (panel, { 20, 20 });
    animator.timerCallback();
    animator.timerCallback();

    mouse.moveTo (child, { 20, 20 });
    EXPECT_EQ (animator.getState(), State::entered);
    // Two ticks after entering the panel give 80; moving into the child must keep that value.
    EXPECT_EQ (animator.getElapsed (State::entered), 80) << "not restarted";

    mouse.moveTo (panel, { 20, 20 });
    EXPECT_EQ (animator.getElapsed (State::entered), 80) << "back from the child: still the same hover";

    mouse.leaveWindow();
    EXPECT_EQ (animator.getState(), State::exited);
    EXPECT_EQ (animator.getElapsed (State::exited), 0);
    EXPECT_EQ (animator.tickUntilStopped(), 4);
    EXPECT_EQ (animator.getState(), State::idle);
}

TEST_F (Animation, SecondMouseDownDoesNotRestartThePress)
{
    mouse.moveTo (panel, { 20, 20 });
    // Sent straight to the animator with no matching mouse up, so the state stays at pressed; the
    // event names the panel as both its component and originator.
    animator.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                          0.0f, &panel, &panel, juce::Time(), {}, juce::Time(), 1, false));
    animator.timerCallback();
    EXPECT_EQ (animator.getElapsed (State::pressed), 40);

    animator.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                          0.0f, &panel, &panel, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ (animator.getElapsed (State::pressed), 40);
    // The first press stands at 40, so three more ticks (80, 120, 160) finish it; a restarted
    // press would need four.
    EXPECT_EQ (animator.tickUntilStopped(), 3) << "the first press's countdown goes on";
}

TEST_F (Animation, EveryShowingStartsTheShownAnimationOnce)
{
    for (int showing = 0; showing < 2; ++showing)
    {
        // Hidden first, so each pass makes a new showing.
        panel.setVisible (false);
        EXPECT_FALSE (animator.isTimerRunning()) << "hiding starts nothing";

        panel.setVisible (true);
        EXPECT_EQ (animator.getState(), State::shown);
        EXPECT_EQ (animator.getElapsed (State::shown), 0);
        EXPECT_EQ (animator.tickUntilStopped(), 4);
    }
}

TEST_F (Animation, AttachingToAHiddenComponentAnimatesItsFirstShowing)
{
    // A new juce::Component is not visible, so attaching starts nothing and the later setVisible
    // (true) is its first showing.
    juce::Component hidden;
    CountingAnimator other;
    other.setComponent (&hidden);
    EXPECT_FALSE (other.isTimerRunning());

    hidden.setVisible (true);
    EXPECT_EQ (other.getState(), State::shown);
    EXPECT_TRUE (other.isTimerRunning());
}

TEST_F (Animation, AnimatorNeverAttachedNeverStarts)
{
    // Has an animator of its own, but setComponent is never called on it.
    AnimatedComponent<juce::Component> unattached;
    unattached.setBounds (10, 120, 100, 50);
    window.addAndMakeVisible (unattached);

    mouse.moveTo (unattached, { 10, 10 });
    mouse.click (unattached, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    unattached.setVisible (false);
    unattached.setVisible (true);
    mouse.leaveWindow();

    EXPECT_FALSE (unattached.getAnimator().isTimerRunning());
    EXPECT_EQ (unattached.getAnimator().getState(), State::idle);
}

TEST_F (Animation, AnimatedTextButtonAnimatesOnceAttachedAndIgnoresSecondaryClicks)
{
    AnimatedTextButton button ("Tab");
    button.setBounds (10, 120, 80, 30);
    button.setClickingTogglesState (true);
    window.addAndMakeVisible (button);
    // Attached by hand: the button's own animator does nothing until then.
    button.getAnimator().setComponent (&button);

    // A right click must not toggle the button, while the animator still reacts to it.
    mouse.click (button, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getAnimator().getState(), State::released) << "the animator still sees the click";

    mouse.click (button, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (button.getToggleState());
}

TEST_F (Animation, DestroyingTheAnimatorDetachesIt)
{
    // Attached to the child, then destroyed at once, before any event reaches the child.
    auto temporary = std::make_unique<CountingAnimator>();
    temporary->setComponent (&child);
    temporary.reset();

    // Events on the child now reach only the panel's animator.
    mouse.moveTo (child, { 10, 10 });
    mouse.click (child, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    // The panel's animator still follows the click on its child and ends at released.
    EXPECT_EQ (animator.getState(), State::released);
}
