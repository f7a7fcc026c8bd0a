#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

namespace vk::pluginCore
{
/** One of JUCE's parameters (juce::AudioParameterFloat, juce::AudioParameterChoice or
    juce::AudioParameterBool) whose value is always a number.

    Hosts may hand a parameter a value that is not a number: VST3 hosts through
    setParamNormalized or automation, LV2 hosts on a control port, and a host's own reading of
    typed text may give one ("nan"). JUCE's wrappers pass it on unchecked (their limiting to
    0..1 lets it through), JUCE's parameters store it, and a state saved then holds a value that
    no reading takes for a number, so the whole state would be refused when the project is
    reopened. Here such a value changes nothing: the parameter keeps the value it had, and
    everything that converts a value through the parameter (its attachments, the value read
    from typed text, the wrappers' own scaling, a float's or a choice's text) gets that value
    instead. Infinities are limited to the range, as JUCE limits every other value outside it.

    How: JUCE converts every value through the parameter's range, whose snapping to a legal
    value here turns a value that is not a number into the current one; a float or choice
    parameter stores only converted values. A switch stores what it is given as it comes, so a
    value that is not a number is put back at once (JUCE gives no earlier hook: its setValue is
    private), before anyone is told of the change; another thread that reads the switch in that
    instant finds it off.

    Threads: as JUCE's parameter; the value is an atomic, the guard takes no lock and allocates
    nothing (hosts set values on their audio thread).
*/
template <typename JuceParameter>
class FiniteParameter : public JuceParameter
{
    static constexpr bool isFloat = std::is_same_v<JuceParameter, juce::AudioParameterFloat>;
    static constexpr bool isChoice = std::is_same_v<JuceParameter, juce::AudioParameterChoice>;
    static constexpr bool isSwitch = std::is_same_v<JuceParameter, juce::AudioParameterBool>;
    static_assert (isFloat || isChoice || isSwitch, "a float, choice or bool parameter of JUCE's");

public:
    /** Takes the arguments of the JUCE parameter's constructor. */
    template <typename... Arguments>
    explicit FiniteParameter (Arguments&&... arguments)
        : JuceParameter (std::forward<Arguments> (arguments)...),
          numberRange (guardedRange (JuceParameter::getNormalisableRange())),
          lastSwitchValue (asParameter().getValue())
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return numberRange; }

protected:
    using ChangedValue = std::conditional_t<isFloat, float, std::conditional_t<isChoice, int, bool>>;

    /** Runs on the setter's thread right after JUCE stored a value, before the listeners hear
        of it. */
    void valueChanged (ChangedValue newValue) override
    {
        if constexpr (isSwitch)
        {
            const auto stored = asParameter().getValue();

            if (! std::isfinite (stored))
            {
                // JUCE's own setValue stores the value again and comes back here with it.
                asParameter().setValue (std::isnan (stored) ? lastSwitchValue.load (std::memory_order_relaxed)
                                                            : juce::jlimit (0.0f, 1.0f, stored));
                return;
            }

            lastSwitchValue.store (stored, std::memory_order_relaxed);
        }

        JuceParameter::valueChanged (newValue);
    }

private:
    juce::AudioProcessorParameter& asParameter() noexcept { return *this; }

    /** The value in the parameter's own range, exactly as stored. */
    float currentValue() const noexcept
    {
        if constexpr (isFloat)
            return this->get();
        else if constexpr (isChoice)
            return (float) this->getIndex();
        else
            return this->get() ? 1.0f : 0.0f;
    }

    /** JUCE's range of the parameter, converting and snapping as it does, except that snapping
        a value that is not a number gives the current value. */
    juce::NormalisableRange<float> guardedRange (const juce::NormalisableRange<float>& original) const
    {
        juce::NormalisableRange<float> guarded (
            original.start,
            original.end,
            [original] (float, float, float proportion) { return original.convertFrom0to1 (proportion); },
            [original] (float, float, float ownValue) { return original.convertTo0to1 (ownValue); },
            [original, this] (float, float, float ownValue) { return std::isnan (ownValue) ? currentValue() : original.snapToLegalValue (ownValue); });

        // What readers of the range (sliders, hosts) look at stays JUCE's.
        guarded.interval = original.interval;
        guarded.skew = original.skew;
        guarded.symmetricSkew = original.symmetricSkew;
        return guarded;
    }

    const juce::NormalisableRange<float> numberRange;
    /** A switch's last value that was a number, as JUCE holds it (normalised). */
    std::atomic<float> lastSwitchValue;

    JUCE_DECLARE_NON_COPYABLE (FiniteParameter)
};
} // namespace vk::pluginCore
