#include "framework/gui/controls/AttachedParamsControlBase.h"

#include "framework/JuceCompat.h"
#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
AttachedParamsControlBase::AttachedParamsControlBase (juce::AudioProcessorValueTreeState& t,
                                                      const juce::StringArray& ids)
    : tree (t),
      parameterIDs (ids),
      slots (std::make_unique<Slot[]> ((size_t) ids.size()))
{
    NURE_ASSERT_MESSAGE_THREAD();
    for (auto& id : parameterIDs)
        tree.addParameterListener (id, &treeListener);

    listening = true;
    startTimer (pollIntervalMs);
}

AttachedParamsControlBase::~AttachedParamsControlBase()
{
    stopListening();
}

void AttachedParamsControlBase::stopListening()
{
    if (! listening)
        return;

    listening = false;
    stopTimer();

    // The tree calls its listeners under its own lock, so once this returns no
    // report is in progress on another thread.
    for (auto& id : parameterIDs)
        tree.removeParameterListener (id, &treeListener);

    pending = false;
}

void AttachedParamsControlBase::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto index = parameterIDs.indexOf (parameterID);
    if (index < 0)
        return;

    auto& slot = slots[(size_t) index];
    slot.value.store (newValue, std::memory_order_relaxed);
    slot.received.store (true, std::memory_order_relaxed);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyParameterValue (parameterID, newValue);
        return;
    }

    // Released after the value, so the timer that sees the flag also sees the value.
    pending.store (true, std::memory_order_release);
}

void AttachedParamsControlBase::timerCallback()
{
    if (pending.exchange (false, std::memory_order_acquire))
        applyPendingValues();
}

void AttachedParamsControlBase::applyPendingValues()
{
    for (int i = 0; i < parameterIDs.size(); ++i)
    {
        auto& slot = slots[(size_t) i];
        if (! slot.received.load (std::memory_order_relaxed))
            continue;

        const auto& id = parameterIDs.getReference (i);

        // The tree's own value is the latest, whatever order two writing threads
        // reported in; the slot serves an ID the tree does not hold.
        auto value = slot.value.load (std::memory_order_relaxed);
        if (auto* raw = tree.getRawParameterValue (id))
            value = raw->load();

        applyParameterValue (id, value);
    }
}

bool AttachedParamsControlBase::setParameterValue (const juce::String& parameterID, float newValue,
                                                   bool asCompleteGesture)
{
    NURE_ASSERT_MESSAGE_THREAD();
    auto* parameter = tree.getParameter (parameterID);
    if (parameter == nullptr)
        return false;

    const auto normalised = parameter->getNormalisableRange().convertTo0to1 (newValue);
    if (approximatelyEqual (parameter->getValue(), normalised))
        return false;

    if (asCompleteGesture)
    {
        if (tree.undoManager != nullptr)
            tree.undoManager->beginNewTransaction();

        parameter->beginChangeGesture();
    }

    parameter->setValueNotifyingHost (normalised);

    if (asCompleteGesture)
        parameter->endChangeGesture();

    return true;
}
} // namespace vk::pluginCore
