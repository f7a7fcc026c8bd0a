/*
 * Checks PluginSliderControl. It covers where the title, the slider and, for two-value styles, the
 * per-thumb value labels are placed, and how a look-and-feel change rebuilds those labels. It also
 * checks that parameter writes from another thread reach the labels only on the message thread.
 * Further tests cover how typed text becomes a parameter write or is refused, and that unknown
 * parameter IDs leave a control that writes nothing. ThreadCheckingLabel and its look-and-feel
 * count off-message-thread text changes in one counter shared by every label.
 */
#include "framework/gui/controls/PluginSliderControl.h"
#include "tests/framework/gui/controls/ControlTestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vk::pluginCore;
using namespace vk::pluginCore::test;

namespace
{
/** A label that notes whether its text was ever changed off the message thread. */
class ThreadCheckingLabel : public juce::Label
{
public:
    // Called by juce::Label after its text changes, so any label update made from a writing thread
    // is counted here.
    void textWasChanged() override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++changesOffMessageThread;
    }

    // Static and shared by all labels, so a test resets it after setup and reads it once at the
    // end.
    static inline std::atomic<int> changesOffMessageThread { 0 };
};

class ThreadCheckingLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Every slider text box and value label built through this look-and-feel is a
    // ThreadCheckingLabel, which a dynamic_cast can then detect.
    juce::Label* createSliderTextBox (juce::Slider&) override { return new ThreadCheckingLabel(); }
};

/** Switches a control to a two-value style and lets it build its value labels. */
void makeTwoValue (PluginSliderControl& control, juce::Slider::SliderStyle style = juce::Slider::TwoValueHorizontal)
{
    control.getSlider().setSliderStyle (style);
    // The control builds its value labels on a look-and-feel change, so this call is made by hand
    // after the style switch.
    control.lookAndFeelChanged();
}

// Gives empty bounds for a missing label, so a failed expectation prints a comparison instead of
// dereferencing null.
juce::Rectangle<int> boundsOf (juce::Component* c) { return c != nullptr ? c->getBounds() : juce::Rectangle<int>(); }
} // namespace

TEST (PluginSliderControl, LayoutFollowsStyleAndTitle)
{
    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        const char* title;
        bool labelAbove;
        int w, h;
        juce::Rectangle<int> titleBounds, sliderBounds;
    };

    // First rotary case: the title is 24 high (20% of 120) at y = 120 − 24 − 12 = 84. The knob
    // side is 120 − 24 − 2 = 94, at y 1 and x (100 − 94) / 2 = 3. Linear titles take 5 of 50 with
    // no raise, below the slider or, with labelAbove, above it. With no title the slider fills the
    // control.
    const Case cases[] = {
        // Title 20% high, raised by half its height; the knob the largest square above it.
        { "rotary", juce::Slider::RotaryHorizontalVerticalDrag, "Speed", false, 100, 120, { 0, 84, 100, 24 }, { 3, 1, 94, 94 } },
        { "rotary wide", juce::Slider::Rotary, "Speed", false, 200, 100, { 0, 70, 200, 20 }, { 61, 1, 78, 78 } },
        { "linear", juce::Slider::LinearHorizontal, "Floor", false, 200, 50, { 0, 45, 200, 5 }, { 0, 0, 200, 45 } },
        { "linear label above", juce::Slider::LinearHorizontal, "Floor", true, 200, 50, { 0, 0, 200, 5 }, { 0, 5, 200, 45 } },
        { "untitled rotary", juce::Slider::RotaryHorizontalVerticalDrag, "", false, 100, 120, {}, { 0, 0, 100, 120 } },
        { "untitled linear", juce::Slider::LinearVertical, "", false, 30, 200, {}, { 0, 0, 30, 200 } },
    };

    ControlTestProcessor processor;
    for (const auto& c : cases)
    {
        PluginSliderControl control (processor, "gain", c.title);
        control.getSlider().setSliderStyle (c.style);
        // The flag is read from the component's properties and is set before setSize, so the
        // layout done on resize already sees it.
        if (c.labelAbove)
            control.getProperties().set ("labelAbove", true);
        control.setSize (c.w, c.h);

        EXPECT_EQ (control.getSlider().getBounds(), c.sliderBounds) << c.name;
        // An untitled control's title bounds are left unchecked; only the slider is required to
        // fill the control.
        if (c.title[0] != 0)
        {
            EXPECT_EQ (control.getTitleLabel().getBounds(), c.titleBounds) << c.name;
        }
    }
}

TEST (PluginSliderControl, BuildsTitleAndSliderAsDescribed)
{
    ControlTestProcessor processor;
    PluginSliderControl control (processor, "gain", "Gain");

    EXPECT_TRUE (control.isOpaque());
    EXPECT_EQ (control.getParameterIDs(), juce::StringArray { "gain" });
    EXPECT_EQ (control.getSlider().getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (control.getSlider().getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (control.getSlider().getTextValueSuffix(), "dB");
    EXPECT_EQ (control.getTitleLabel().getText(), "Gain");
    // The title is fully transparent, because in the rotary layout the knob overlaps the raised
    // title.
    EXPECT_EQ (control.getTitleLabel().findColour (juce::Label::backgroundColourId), juce::Colour (0x00000000));
    bool clicksOnTitle = true, clicksOnChildren = true;
    control.getTitleLabel().getInterceptsMouseClicks (clicksOnTitle, clicksOnChildren);
    // The title takes no clicks, neither itself nor through children, so clicks over it are not
    // swallowed by the label.
    EXPECT_FALSE (clicksOnTitle || clicksOnChildren);
    // The slider already shows the parameter's current value right after construction, with no
    // message pumped.
    EXPECT_DOUBLE_EQ (control.getSlider().getValue(), -20.0) << "bound to the parameter";
    EXPECT_EQ (control.getValueLabel (0), nullptr) << "one value: no value labels";
}

TEST (PluginSliderControl, TwoValueLayoutPutsLabelsUnderTheThumbs)
{
    ControlTestProcessor processor;
    PluginSliderControl control (processor, { "lo", "hi" }, "Range");
    control.setSize (200, 100);
    const auto titleBefore = control.getTitleLabel().getBounds();

    // At 200x100 the slider takes the top 50. The labels are 36 high (73% of the remaining 50,
    // rounded down) and start at 43, overlapping the slider by 7. Each label takes one half of the
    // width.
    makeTwoValue (control);

    // Slider the top half; labels 73% of the rest high, raised by 22% of their height.
    EXPECT_EQ (control.getSlider().getBounds(), juce::Rectangle<int> (0, 0, 200, 50));
    EXPECT_EQ (boundsOf (control.getValueLabel (0)), juce::Rectangle<int> (0, 43, 100, 36));
    EXPECT_EQ (boundsOf (control.getValueLabel (1)), juce::Rectangle<int> (100, 43, 100, 36));
    // Each label is justified toward its own end of the slider.
    EXPECT_EQ (control.getValueLabel (0)->getJustificationType(), juce::Justification::topLeft);
    EXPECT_EQ (control.getValueLabel (1)->getJustificationType(), juce::Justification::topRight);
    EXPECT_EQ (control.getTitleLabel().getBounds(), titleBefore) << "the title is not moved";

    // With odd sizes, 61 gives a 30-high slider and labels 22 high (73% of 31) at y 26. The width
    // of 101 is split into two labels of 50, at x 0 and x 51.
    control.setSize (101, 61);
    EXPECT_EQ (control.getSlider().getBounds(), juce::Rectangle<int> (0, 0, 101, 30));
    EXPECT_EQ (boundsOf (control.getValueLabel (0)), juce::Rectangle<int> (0, 26, 50, 22));
    EXPECT_EQ (boundsOf (control.getValueLabel (1)), juce::Rectangle<int> (51, 26, 50, 22));
}

TEST (PluginSliderControl, LookAndFeelChangeWithOneValueCreatesNothingAndKeepsLayout)
{
    ControlTestProcessor processor;
    PluginSliderControl control (processor, "gain", "Gain");
    control.setSize (100, 120);
    // The slider is moved to odd bounds, so any relayout triggered by the look-and-feel change
    // would show.
    control.getSlider().setBounds (7, 7, 7, 7);

    juce::LookAndFeel_V4 otherLook;
    control.setLookAndFeel (&otherLook);

    EXPECT_EQ (control.getValueLabel (0), nullptr);
    EXPECT_EQ (control.getSlider().getBounds(), juce::Rectangle<int> (7, 7, 7, 7));
    // otherLook is declared after control and so is destroyed first; clearing it here leaves the
    // control no pointer to a dead look-and-feel.
    control.setLookAndFeel (nullptr);
}

TEST (PluginSliderControl, LookAndFeelChangeRebuildsValueLabelsKeepingWhatTheyShow)
{
    ControlTestProcessor processor;
    PluginSliderControl control (processor, { "lo", "hi" }, "Range");
    control.setSize (200, 100);
    makeTwoValue (control);

    auto* first = control.getValueLabel (0);
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (first->isVisible()) << "new labels start hidden";
    // A freshly built label shows the minimum thumb's current value of 20, formatted by the
    // slider.
    EXPECT_EQ (first->getText(), control.getSlider().getTextFromValue (20.0)) << "and show the current value";
    EXPECT_TRUE (first->isEditableOnSingleClick());
    EXPECT_FALSE (first->isEditableOnDoubleClick());

    // Text, tooltip and visibility set by hand on the old label are what the rebuilt label must
    // carry over.
    first->setText ("typed", juce::dontSendNotification);
    first->setTooltip ("minimum");
    first->setVisible (true);

    ThreadCheckingLookAndFeel otherLook;
    control.setLookAndFeel (&otherLook);

    auto* rebuilt = control.getValueLabel (0);
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_NE (dynamic_cast<ThreadCheckingLabel*> (rebuilt), nullptr) << "made by the new look-and-feel";
    EXPECT_EQ (rebuilt->getText(), "typed");
    EXPECT_EQ (rebuilt->getTooltip(), "minimum");
    EXPECT_TRUE (rebuilt->isVisible());
    EXPECT_EQ (rebuilt->getParentComponent(), &control);
    EXPECT_FALSE (control.getValueLabel (1)->isVisible()) << "a hidden label stays hidden";
    // Four children means the old labels were removed when the new ones were added.
    EXPECT_EQ (control.getNumChildComponents(), 4) << "slider, title and two labels: the old ones are gone";

    control.setLookAndFeel (nullptr);
}

TEST (PluginSliderControl, ValueLabelsFollowChangesFromAnotherThreadOnTheMessageThread)
{
    ControlTestProcessor processor;
    ThreadCheckingLookAndFeel look;
    PluginSliderControl control (processor, { "lo", "hi" }, "Range");
    // Set on the slider before makeTwoValue, so that the labels counted below come from this
    // look-and-feel.
    control.getSlider().setLookAndFeel (&look);
    control.setSize (200, 100);
    makeTwoValue (control);
    // Reset after setup, since the counter is shared with every other test.
    ThreadCheckingLabel::changesOffMessageThread = 0;

    // 51 writes, 30 up to 80. The writer is joined before any message is pumped, so only the final
    // 80 needs to show.
    std::thread writer ([&processor] {
        for (int i = 0; i <= 50; ++i)
            processor.set ("hi", (float) (30 + i));
    });
    writer.join();

    const auto expected = control.getSlider().getTextFromValue (80.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return control.getValueLabel (1)->getText() == expected; }))
        << control.getValueLabel (1)->getText();
    EXPECT_EQ (ThreadCheckingLabel::changesOffMessageThread.load(), 0);

    control.getSlider().setLookAndFeel (nullptr);
}

TEST (PluginSliderControl, TypingIntoAValueLabelMovesItsThumb)
{
    ControlTestProcessor processor;
    PluginSliderControl control (processor, { "lo", "hi" }, "Range");
    control.setSize (200, 100);
    makeTwoValue (control);

    // HostRecorder records what reaches the host; typing "45" must give exactly one begin, set,
    // end gesture on "lo".
    HostRecorder host (processor);
    control.getValueLabel (0)->setText ("45", juce::sendNotificationSync);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor.get ("lo") == 45.0f; }));
    EXPECT_TRUE (host.sawOneCompleteGesture ("lo")) << host.events.joinIntoString (", ");

    // A text that means the current minimum sets nothing again: the same number written
    // otherwise, or one a rounding step of a double away from where the thumb is.
    HostRecorder quiet (processor);
    control.getValueLabel (0)->setText ("45.0", juce::sendNotificationSync);
    // The next double above 45, one rounding step from where typing "45" would put the thumb.
    const auto besideFortyFive = std::nextafter (45.0, 46.0);
    control.getSlider().setMinValue (besideFortyFive, juce::dontSendNotification);
    // "45" parses to exactly 45.0, one step from the thumb, so it counts as no move: no event and
    // no thumb change.
    control.getValueLabel (0)->setText ("45", juce::sendNotificationSync);
    vk::test::handlePendingMessages();
    EXPECT_TRUE (quiet.events.isEmpty()) << quiet.events.joinIntoString (", ");
    EXPECT_EQ (control.getSlider().getMinValue(), besideFortyFive)
        << "the thumb moved by " << control.getSlider().getMinValue() - besideFortyFive << ": a rounding step is no move";

    // Typing 10 into the maximum's label while the minimum sits at 45 leaves the maximum at 45.
    control.getValueLabel (1)->setText ("10", juce::sendNotificationSync);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor.get ("hi") == 45.0f; })) << "held at the minimum";
}

// A field takes a number: text that does not start with one leaves the value where it was and
// shows it again, instead of setting what the parameter's own reading makes of it (JUCE's
// default reading takes "abc" as 0 and "nan" as NaN).
TEST (PluginSliderControl, TextThatStartsWithNoNumberLeavesTheValue)
{
    ControlTestProcessor processor;
    PluginSliderControl single (processor, "lo", "Single");
    PluginSliderControl pair (processor, { "lo", "hi" }, "Pair");
    single.setSize (100, 120);
    pair.setSize (200, 100);
    makeTwoValue (pair);
    // The values are set after both controls exist and messages are pumped, so every field shows
    // 20 or 80 before its text is saved.
    processor.set ("lo", 20.0f);
    processor.set ("hi", 80.0f);
    vk::test::handlePendingMessages();

    juce::Label* singleTextBox = nullptr;
    // The single control's text box is found as a Label child of its slider; if there are several,
    // the last one wins.
    for (auto* child : single.getSlider().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            singleTextBox = label;
    ASSERT_NE (singleTextBox, nullptr);

    struct Field
    {
        const char* name;
        juce::Label* label;
        const char* id;
        float value;
    };
    const Field fields[] = { { "the text box", singleTextBox, "lo", 20.0f },
                             { "the minimum's label", pair.getValueLabel (0), "lo", 20.0f },
                             { "the maximum's label", pair.getValueLabel (1), "hi", 80.0f } };

    for (const auto& field : fields)
    {
        ASSERT_NE (field.label, nullptr) << field.name;
        const auto shown = field.label->getText();

        // None of these texts begins with a number. Each one must leave the parameter unchanged,
        // send nothing to the host, and let the field show its earlier text again.
        for (const auto* typed : { "abc", "", "nan", "inf", "-inf", "--5", "e5" })
        {
            HostRecorder host (processor);
            field.label->setText (typed, juce::sendNotificationSync);
            vk::test::handlePendingMessages();

            EXPECT_EQ (processor.get (field.id), field.value) << "\"" << typed << "\" typed into " << field.name;
            EXPECT_TRUE (host.events.isEmpty()) << "\"" << typed << "\" typed into " << field.name << ": " << host.events.joinIntoString (", ");
            EXPECT_EQ (field.label->getText(), shown) << "\"" << typed << "\" typed into " << field.name;
        }
    }

    // A number still moves it.
    singleTextBox->setText ("35", juce::sendNotificationSync);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor.get ("lo") == 35.0f; }));
}

TEST (PluginSliderControl, UnknownParameterLeavesAnInertControl)
{
    ControlTestProcessor processor;

    // Each list leaves the control unbound: an unknown ID alone, a known ID paired with an unknown
    // one, and no IDs at all.
    for (auto ids : { juce::StringArray { "nope" }, juce::StringArray { "lo", "nope" }, juce::StringArray {} })
    {
        SCOPED_TRACE (ids.joinIntoString (","));
        HostRecorder host (processor);
        {
            PluginSliderControl control (processor, ids, "Broken");
            control.setSize (100, 120);
            EXPECT_FALSE (control.isBound());

            makeTwoValue (control);
            // Moving the thumbs by hand and writing "lo" from the processor must not make the
            // unbound control write anything.
            control.getSlider().setMinValue (0.3, juce::sendNotificationSync);
            control.getSlider().setMaxValue (0.7, juce::sendNotificationSync);
            processor.set ("lo", 55.0f);
            vk::test::handlePendingMessages();
        }
        // The control is destroyed before this check, so anything sent during its teardown would
        // also be caught.
        EXPECT_EQ (host.events, juce::StringArray { "set lo" }) << "only the test's own write";
        // The processor is shared across rounds, so "lo" is put back to 20 before the next list.
        processor.set ("lo", 20.0f);
    }
}
