#include "framework/StateChangeNotifier.h"

#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
namespace
{
bool onMessageThread() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

StateChangeNotifier::StateChangeNotifier (juce::AudioProcessor& p) : processor (p) {}

StateChangeNotifier::~StateChangeNotifier()
{
    NURE_ASSERT_MESSAGE_THREAD();
    cancelPendingUpdate();

    if (! listening)
        return;

    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);

    settingsTree.removeListener (this);
    dataTree.removeListener (this);
    presetsManager->removeListener (this);
}

void StateChangeNotifier::startListening (juce::ValueTree settings, juce::ValueTree data, PresetsManager& presets)
{
    NURE_ASSERT_MESSAGE_THREAD();
    jassert (! listening);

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

void StateChangeNotifier::stateChanged()
{
    if (! isHostChanging())
        triggerAsyncUpdate();
}

void StateChangeNotifier::parameterValueChanged (int, float)
{
    // Only the window's own changes: made on the message thread inside a gesture. The audio
    // thread (automation) and the host's changes on its threads never open one here.
    if (onMessageThread() && openGestures > 0)
        stateChanged();
}

void StateChangeNotifier::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! onMessageThread())
        return;

    openGestures = gestureIsStarting ? openGestures + 1 : juce::jmax (0, openGestures - 1);
}

void StateChangeNotifier::handleAsyncUpdate()
{
    if (! isHostChanging())
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
StateChangeNotifier::ScopedHostChange::ScopedHostChange (StateChangeNotifier& notifier) : owner (notifier)
{
    ++owner.hostChanges;
    owner.cancelPendingUpdate();
}

StateChangeNotifier::ScopedHostChange::~ScopedHostChange()
{
    --owner.hostChanges;
}
} // namespace vk::pluginCore
