#include "framework/ParameterCallback.h"

#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
ParameterCallback::ParameterCallback (juce::RangedAudioParameter& p, std::function<void (float)> function)
    : parameter (p), onChange (std::move (function))
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    parameter.addListener (this);
    parameterValueChanged (parameter.getParameterIndex(), parameter.getValue());
}

ParameterCallback::~ParameterCallback()
{
    NURE_ASSERT_NOT_AUDIO_THREAD();
    // The parameter calls its listeners under its lock: once this returns, no call made at once
    // is under way and none can begin. Then no posted one either.
    parameter.removeListener (this);
    callbacks.close();
}

void ParameterCallback::parameterValueChanged (int, float newValue)
{
    lastValue = newValue;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        update.cancel();
        deliver();
    }
    else
    {
        update.trigger();
    }
}

void ParameterCallback::deliver()
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (onChange != nullptr)
        onChange (parameter.convertFrom0to1 (lastValue.load()));
}
} // namespace vk::pluginCore
