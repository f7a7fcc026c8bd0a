// Parameters written from another thread while controls are attached, pumped and
// destroyed. Built into the ThreadSanitizer run, which fails on any data race or
// use after free; in the normal run it checks that the final values arrive.

#include "framework/gui/controls/AttachedParamsControlBase.h"
#include "framework/gui/controls/PluginComboBoxControl.h"
#include "framework/gui/controls/PluginSliderControl.h"
#include "framework/gui/controls/PluginToggleControl.h"
#include "framework/gui/controls/TabAttachment.h"
#include "tests/framework/gui/controls/ControlTestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

using namespace vk::pluginCore;
using namespace vk::pluginCore::test;

namespace
{
/** The simplest user of the multi-parameter base: remembers what it was given. */
class RecordingParamsControl : public AttachedParamsControlBase
{
public:
    RecordingParamsControl (juce::AudioProcessorValueTreeState& state, const juce::StringArray& ids)
        : AttachedParamsControlBase (state, ids)
    {
    }

    void applyParameterValue (const juce::String& id, float value) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++appliedOffMessageThread;
        applied[id] = value;
    }

    std::map<juce::String, float> applied;
    static inline std::atomic<int> appliedOffMessageThread { 0 };
};

/** One of each control, all bound to the test processor. */
struct ControlSet
{
    explicit ControlSet (ControlTestProcessor& p)
        : gain (p, "gain", "Gain"),
          range (p, { "lo", "hi" }, "Range"),
          toggle (p, "switch", new juce::ToggleButton(), "Off", "On"),
          choice (p, "choice"),
          tabs (p.parameter ("tab"), { &tab0, &tab1, &tab2 }, &p.undoManager),
          recorder (p.apvts, { "lo", "hi", "gain" })
    {
        range.getSlider().setSliderStyle (juce::Slider::TwoValueHorizontal);
        range.lookAndFeelChanged();
        range.setSize (200, 100);
        range.getValueLabel (0)->setVisible (true);
        range.getValueLabel (1)->setVisible (true);
    }

    PluginSliderControl gain;
    PluginSliderControl range;
    PluginToggleControl toggle;
    PluginComboBoxControl choice;
    juce::TextButton tab0, tab1, tab2;
    TabAttachment tabs;
    RecordingParamsControl recorder;
};

/** Values the automation loop never writes, so writing them always notifies (the tree
    stays silent about a value a parameter already holds). */
struct FinalValues
{
    float gain = -12.3f, lo = 33.3f, hi = 66.6f, choice = 4.0f, tab = 2.0f;
    bool toggle = true;
};
} // namespace

TEST (ControlsConcurrency, ParametersWrittenOnAnotherThreadWhileControlsComeAndGo)
{
    ControlTestProcessor processor;
    const FinalValues last;
    std::atomic<bool> stop { false };
    std::atomic<int> passes { 0 };
    RecordingParamsControl::appliedOffMessageThread = 0;

    auto controls = std::make_unique<ControlSet> (processor);

    std::thread automation ([&] {
        for (int i = 0; ! stop; ++i)
        {
            const auto f = (float) (i % 100);
            processor.set ("gain", -f * 0.5f);
            processor.set ("lo", f * 0.5f);
            processor.set ("hi", 50.0f + f * 0.5f);
            processor.set ("switch", (float) (i % 2));
            processor.set ("choice", (float) (i % 5));
            processor.set ("tab", (float) (i % 3));
            ++passes;
            if (i % 4 == 0) // about the pace of automation in small audio blocks
                std::this_thread::sleep_for (std::chrono::microseconds (100));
        }

        processor.set ("gain", last.gain);
        processor.set ("lo", last.lo);
        processor.set ("hi", last.hi);
        processor.set ("switch", last.toggle ? 1.0f : 0.0f);
        processor.set ("choice", last.choice);
        processor.set ("tab", last.tab);
    });

    // Meanwhile the message thread delivers, and replaces the controls now and then
    // (a control destroyed with reports in flight must neither crash nor be reached).
    // It also swaps the range slider's text format, as a settings panel does: value
    // labels must be formatted where that happens, on the message thread.
    for (int round = 1; round <= 40; ++round)
    {
        pumpMessagesFor (5);
        if (round % 4 == 0)
            controls = std::make_unique<ControlSet> (processor);

        const auto decimals = round % 3;
        controls->range.getSlider().textFromValueFunction = [decimals] (double v) { return juce::String (v, decimals); };
    }
    stop = true;
    automation.join();

    const auto near = [] (double a, double b) { return std::abs (a - b) < 1.0e-3; };
    const auto arrived = [&] {
        auto& c = *controls;
        return near (c.gain.getSlider().getValue(), last.gain)
               && near (c.range.getSlider().getMinValue(), last.lo)
               && near (c.range.getSlider().getMaxValue(), last.hi)
               && c.range.getValueLabel (0)->getText() == c.range.getSlider().getTextFromValue (last.lo)
               && c.range.getValueLabel (1)->getText() == c.range.getSlider().getTextFromValue (last.hi)
               && c.toggle.getButton()->getToggleState() == last.toggle
               && c.choice.getComboBox().getSelectedId() == 3
               && c.tab2.getToggleState()
               && near (c.recorder.applied["lo"], last.lo) && near (c.recorder.applied["hi"], last.hi)
               && near (c.recorder.applied["gain"], last.gain);
    };

    EXPECT_TRUE (pumpMessagesUntil (arrived, 5000)) << "every control shows the last values";
    EXPECT_EQ (RecordingParamsControl::appliedOffMessageThread.load(), 0);
    EXPECT_GT (passes.load(), 10) << "the automation ran while the controls came and went";

    // The parameters hold what the automation wrote last: no control wrote back an older value.
    EXPECT_NEAR (processor.get ("gain"), last.gain, 1.0e-3f);
    EXPECT_NEAR (processor.get ("lo"), last.lo, 1.0e-3f);
    EXPECT_NEAR (processor.get ("hi"), last.hi, 1.0e-3f);
    EXPECT_EQ (processor.get ("switch"), last.toggle ? 1.0f : 0.0f);
    EXPECT_EQ (processor.get ("choice"), last.choice);
    EXPECT_EQ (processor.get ("tab"), last.tab);
}
