/*
 * Binds a titled slider to one parameter through juce's SliderParameterAttachment, or to several
 * through TwoValueSliderAttachment, and then listens to every bound ID. With a two-value style,
 * value labels show the first two parameters. parameterChanged only sets an atomic dirty flag,
 * which may happen on any thread. refreshValueLabel later rewrites a flagged label on the message
 * thread from the tree's raw value, either at once or from a 20 ms timer. Typing into a label goes
 * through labelTextChanged to the slider, and the attachment writes that to the parameters.
 */
#include "framework/gui/controls/PluginSliderControl.h"

#include "framework/JuceCompat.h"
#include "framework/ThreadRules.h"

namespace vk::pluginCore
{
PluginSliderControl::PluginSliderControl (PluginProcessor& p, const juce::String& parameterID, const juce::String& title)
    : PluginSliderControl (p, juce::StringArray { parameterID }, title)
{
}

PluginSliderControl::PluginSliderControl (PluginProcessor& p, const juce::StringArray& ids, const juce::String& title)
    : processor (p),
      parameterIDs (ids),
      titleLabel ({}, {})
{
    auto& tree = processor.apvts;

    setOpaque (true);
    setBufferedToImage (true);

    slider = std::make_unique<ParameterSlider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    addAndMakeVisible (*slider);

    titleLabel.setText (title, juce::dontSendNotification);
    addAndMakeVisible (titleLabel);
    titleLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setJustificationType (juce::Justification::centred);

    // An unknown ID is the caller's mistake; binding half a control would leave it
    // reading a parameter that is not there, so the control stays unbound instead.
    bound = ! parameterIDs.isEmpty();
    for (auto& id : parameterIDs)
        bound = bound && tree.getParameter (id) != nullptr;
    jassert (bound);

    if (bound)
    {
        // A single ID uses JUCE's attachment with the tree's undo manager. Any larger count uses
        // the two-value attachment, which reads the first two IDs as minimum and maximum.
        if (parameterIDs.size() == 1)
            sliderAttachment = std::make_unique<juce::SliderParameterAttachment> (*tree.getParameter (parameterIDs[0]),
                                                                                  *slider, tree.undoManager);
        else
            twoValueAttachment = std::make_unique<TwoValueSliderAttachment> (tree, parameterIDs, *slider);
    }

    slider->setNumDecimalPlacesToDisplay (2);
    // The unit suffix comes from the first parameter only, even for a two-value slider.
    if (bound)
        slider->setTextValueSuffix (tree.getParameter (parameterIDs[0])->label);

    // The slider is still rotary here, so this call returns early. It creates no value labels and
    // starts no timer; that happens only on a later call made while the style is two-value.
    lookAndFeelChanged();

    if (! bound)
        return;

    // Only the first two IDs get a raw value. For a single-ID control entry 1 stays null, so
    // refreshValueLabel(1) always returns early.
    for (int i = 0; i < numValueLabels && i < parameterIDs.size(); ++i)
        rawValues[(size_t) i] = tree.getRawParameterValue (parameterIDs[i]);

    for (auto& id : parameterIDs)
    {
        tree.addParameterListener (id, this);

        auto* parameter = tree.getParameter (id);
        // Replays each parameter's current value once so that its dirty flag is set;
        // parameterChanged ignores the value itself. jlimit keeps the normalised value in [0, 1]
        // before converting it.
        parameterChanged (id, parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
    }
}

PluginSliderControl::~PluginSliderControl()
{
    // First, so that no other thread is still inside parameterChanged while the
    // members go (the tree reports under a lock that removal waits for).
    if (bound)
        for (auto& id : parameterIDs)
            processor.apvts.removeParameterListener (id, this);

    stopTimer();
}

bool PluginSliderControl::hasTwoValueStyle() const noexcept
{
    const auto style = slider->getSliderStyle();
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

void PluginSliderControl::lookAndFeelChanged()
{
    // slider is null until the constructor creates it, so an earlier call does nothing.
    if (slider == nullptr || ! hasTwoValueStyle())
        return;

    for (int i = 0; i < numValueLabels; ++i)
    {
        // valueLabels[i] is null for an index not yet added, so the first run treats both labels
        // as new. Later runs replace each label with one made by the current look and feel, and
        // carry over its text, tooltip and visibility.
        auto* old = valueLabels[i];
        const auto wasVisible = old != nullptr && old->isVisible();
        const auto oldText = old != nullptr ? old->getText() : juce::String();
        const auto oldTooltip = old != nullptr ? old->getTooltip() : juce::String();

        auto* label = slider->getLookAndFeel().createSliderTextBox (*slider);

        if (i < valueLabels.size())
            valueLabels.set (i, label, true);
        else
            valueLabels.add (label);

        label->setText (oldText, juce::dontSendNotification);
        label->setTooltip (oldTooltip);
        label->setEditable (true, false, false);
        label->addListener (this);
        addChildComponent (label);
        // A brand-new label is added hidden; only visibility that was set on a previous label
        // carries over.
        label->setVisible (wasVisible);

        // A new label starts with the parameter's current text, not blank.
        if (old == nullptr)
        {
            valueLabelDirty[(size_t) i] = true;
            refreshValueLabel (i);
        }
    }

    // The timer runs only for a bound control that has value labels.
    if (bound && ! isTimerRunning())
        startTimer (labelRefreshIntervalMs);

    resized();
}

void PluginSliderControl::parameterChanged (const juce::String& parameterID, float)
{
    // Any thread: nothing here allocates, locks or touches a component. The label
    // shows the parameter's value as the message thread finds it.
    const auto index = parameterIDs.indexOf (parameterID);
    // IDs past the first two have no label. An ID not in the list makes indexOf return -1, and
    // that is rejected here as well.
    if (! juce::isPositiveAndBelow (index, numValueLabels))
        return;

    valueLabelDirty[(size_t) index].store (true, std::memory_order_release);

    // Off the message thread the flag alone is left, and the next timer tick shows the change
    // within about 20 ms.
    if (juce::MessageManager::existsAndIsCurrentThread())
        refreshValueLabel (index);
}

// Polls both labels; refreshValueLabel rewrites only one whose flag is set, so an idle tick
// changes nothing.
void PluginSliderControl::timerCallback()
{
    for (int i = 0; i < numValueLabels; ++i)
        refreshValueLabel (i);
}

void PluginSliderControl::refreshValueLabel (int index)
{
    auto* label = valueLabels[index];
    auto* raw = rawValues[(size_t) index];

    // Returning before the exchange leaves the flag set, so the text appears once a label exists.
    if (label == nullptr || raw == nullptr || ! hasTwoValueStyle())
        return;

    // Clearing the flag before reading the value means a change that lands in between sets it
    // again, and the next tick shows that change. Acquire pairs with the release in
    // parameterChanged.
    if (valueLabelDirty[(size_t) index].exchange (false, std::memory_order_acquire))
        label->setText (slider->getTextFromValue (raw->load()), juce::dontSendNotification);
}

void PluginSliderControl::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Chosen whenever both labels exist. For w = 200 and h = 100: sh = 50, lh = (int) 36.5 = 36, y
    // = 50 - (int) 7.92 = 43. Both labels are 100 wide, at x 0 and x 100.
    if (valueLabels.size() == numValueLabels && valueLabels[0] != nullptr && valueLabels[1] != nullptr)
    {
        // The value labels overlap the slider's bottom edge a little.
        const auto sh = juce::jmin (h, (int) ((float) h * 0.5f));
        slider->setBounds (0, 0, w, sh);

        const auto lh = (int) ((float) (h - sh) * 0.73f);
        const auto y = sh - (int) ((float) lh * 0.22f);

        const auto lw = juce::jmin (w, (int) ((float) w * 0.5f));
        valueLabels[0]->setBounds (0, y, lw, lh);
        valueLabels[0]->setJustificationType (juce::Justification::topLeft);

        const auto rw = juce::jmin (w - lw, (int) ((float) w * 0.5f));
        valueLabels[1]->setBounds (w - rw, y, rw, lh);
        valueLabels[1]->setJustificationType (juce::Justification::topRight);
        return;
    }

    if (titleLabel.getText().isEmpty())
    {
        slider->setBounds (getLocalBounds());
        return;
    }

    // For w = 80 and h = 100: th = 20 and the title's top is 100 - 10 - 20 = 70. aw = ah = 78, so
    // the knob is 78 square at (1, 1).
    if (slider->isRotary())
    {
        // The title sits above the bottom edge by half its own height; the knob
        // takes the largest square left above it.
        const auto th = juce::jmin (h, (int) (h * 0.2));
        titleLabel.setBounds (0, h - (int) (h * 0.2) / 2 - th, w, th);

        const auto aw = juce::jmax (0, w - 2);
        const auto ah = juce::jmax (0, h - th - 2);
        const auto side = juce::jmin (aw, ah);
        slider->setBounds ((aw - side) / 2 + 1, (ah - side) / 2 + 1, side, side);
        return;
    }

    // Linear sliders give the title 10% of the height. A missing "labelAbove" property reads as
    // false, which puts the title below.
    const auto th = juce::jmin (h, (int) ((float) h * 0.1f));

    if ((bool) getProperties()["labelAbove"])
    {
        titleLabel.setBounds (0, 0, w, th);
        slider->setBounds (0, th, w, h - th);
    }
    else
    {
        titleLabel.setBounds (0, h - th, w, th);
        slider->setBounds (0, 0, w, h - th);
    }
}

void PluginSliderControl::paint (juce::Graphics& g)
{
    // The constructor made the control opaque, so it must paint every pixel; the colour may come
    // from a parent.
    if (isOpaque())
        g.fillAll (findColour (juce::Slider::backgroundColourId, true));
}

void PluginSliderControl::colourChanged()
{
    if (slider == nullptr)
        return;

    // Colours set on the control are copied onto the slider, with the look and feel as fallback.
    slider->setColour (juce::Slider::backgroundColourId, findColour (juce::Slider::backgroundColourId, false));
    slider->setColour (juce::Slider::thumbColourId, findColour (juce::Slider::thumbColourId, false));

    const auto textColour = findColour (juce::Slider::textBoxTextColourId, true);
    // Labels that lookAndFeelChanged creates later keep their default text colour until this runs
    // again.
    for (auto* label : valueLabels)
        label->setColour (juce::Label::textColourId, textColour);
}

void PluginSliderControl::labelTextChanged (juce::Label* label)
{
    NURE_ASSERT_MESSAGE_THREAD();
    if (! hasTwoValueStyle())
        return;

    const auto typed = slider->readTypedValue (label->getText());
    const auto index = valueLabels.indexOf (label);

    // Text without a number leaves the thumb where it is; the label shows its value again.
    if (! typed.has_value())
    {
        if (juce::isPositiveAndBelow (index, numValueLabels))
        {
            valueLabelDirty[(size_t) index] = true;
            refreshValueLabel (index);
        }
        return;
    }

    // Snaps the typed value to the slider's interval before comparing or setting it.
    const auto value = slider->snapValue (*typed, juce::Slider::notDragging);

    if (label == valueLabels[0])
    {
        // Equal values are skipped so no needless parameter write happens. Since the other thumb
        // may not be nudged, JUCE limits the new minimum to the current maximum: typing 80 with
        // the maximum at 60 sets 60.
        if (! approximatelyEqual (value, slider->getMinValue()))
            slider->setMinValue (value, juce::sendNotificationAsync, false);
    }
    else if (label == valueLabels[1])
    {
        if (! approximatelyEqual (value, slider->getMaxValue()))
            slider->setMaxValue (value, juce::sendNotificationAsync, false);
    }
}
} // namespace vk::pluginCore
