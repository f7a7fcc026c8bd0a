#include "framework/StateChangeNotifier.h"

#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
StateChangeNotifier::StateChangeNotifier (juce::AudioProcessor& p) : processor (p) {}

StateChangeNotifier::~StateChangeNotifier()
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    // A host may delete the processor on its own thread while a check or notice runs on the
    // message thread: that one ends first, and no other begins.
    callbacks.close();
    changeCame.cancel();
    quietPeriod.stopTimer();

    if (! listening)
        return;

    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);

    settingsTree.removeListener (this);
    dataTree.removeListener (this);
    presetsManager->removeListener (this);
}

void StateChangeNotifier::startListening (juce::ValueTree settings, juce::ValueTree data, PresetsManager& presets,
                                          std::function<juce::String()> describeSavedState)
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    jassert (! listening);

    describe = std::move (describeSavedState);
    takeKnownState();

    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);

    settingsTree = std::move (settings);
    dataTree = std::move (data);
    settingsTree.addListener (this);
    dataTree.addListener (this);

    presetsManager = &presets;
    presetsManager->addListener (this);
    listening = true;
}

void StateChangeNotifier::takeKnownState()
{
    const auto now = describe != nullptr ? describe() : juce::String();
    const juce::ScopedLock hold (knownStateLock);
    knownState = now;
}

void StateChangeNotifier::stateChanged()
{
    if (isHostChanging())
        return;

    stateChangePending = true;
    changeCame.trigger();
}

bool StateChangeNotifier::isSettled() const
{
    NURE_ASSERT_MESSAGE_THREAD();
    return ! changeCame.isPending() && ! quietPeriod.isTimerRunning() && ! parameterChangePending.load() && ! stateChangePending.load();
}

void StateChangeNotifier::parameterValueChanged (int, float)
{
    // Only the window's own changes: made on the message thread inside a gesture. The audio
    // thread (automation) and the host's changes on its threads never open one here.
    if (! juce::MessageManager::existsAndIsCurrentThread() || openGestures == 0 || isHostChanging())
        return;

    parameterChangePending = true;
    changeCame.trigger();
}

void StateChangeNotifier::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    openGestures = gestureIsStarting ? openGestures + 1 : juce::jmax (0, openGestures - 1);
}

void StateChangeNotifier::restartQuietPeriod()
{
    // Each change starts the quiet period again.
    quietPeriod.startTimer (quietPeriodMs);
}

void StateChangeNotifier::quietPeriodOver()
{
    quietPeriod.stopTimer();

    const auto parameterChanged = parameterChangePending.exchange (false);
    const auto maybeStateChanged = stateChangePending.exchange (false);

    if (isHostChanging() || ! (parameterChanged || maybeStateChanged))
        return;

    const auto now = describe != nullptr ? describe() : juce::String();
    bool changed = parameterChanged;
    {
        const juce::ScopedLock hold (knownStateLock);
        changed = changed || now != knownState;
        knownState = now;
    }

    // The last thing done here: a host may keep this call until after the bounded wait of the
    // destruction (see CallbackGuard), and nothing of this object may be touched after it.
    if (changed)
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
StateChangeNotifier::ScopedHostChange::ScopedHostChange (StateChangeNotifier& notifier) : owner (notifier)
{
    ++owner.hostChanges;
    owner.parameterChangePending = false;
    owner.stateChangePending = false;
}

StateChangeNotifier::ScopedHostChange::~ScopedHostChange()
{
    if (--owner.hostChanges == 0)
        owner.takeKnownState();
}
} // namespace vk::pluginCore
