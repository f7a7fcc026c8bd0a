/*
 * Builds a row of text buttons, one for each non-empty choice of a choice parameter, and ties them
 * to that parameter through a TabAttachment. paint draws one rounded block in the bar's background
 * colour behind them, and resized splits the width into equal shares that overlap by a pixel.
 */
#include "editor/panels/ButtonBarComponent.h"

#include "framework/ParameterLookup.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/StyleIDs.h"

namespace vk::nure
{
ButtonBarComponent::ButtonBarComponent() = default;

ButtonBarComponent::ButtonBarComponent (juce::AudioParameterChoice& parameter)
{
    addButtonsFor (parameter);
}

ButtonBarComponent::ButtonBarComponent (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    auto* parameter = vk::pluginCore::findParameter<juce::AudioParameterChoice> (tree, parameterID);
    jassert (parameter != nullptr); // every bar stands for a choice parameter

    if (parameter != nullptr)
        addButtonsFor (*parameter);
}

void ButtonBarComponent::addButtonsFor (juce::AudioParameterChoice& parameter)
{
    auto choices = parameter.choices;
    // An empty choice gets no button.
    choices.removeEmptyStrings (true);

    std::vector<juce::Button*> tabs;

    for (const auto& choice : choices)
    {
        auto button = std::make_unique<vk::pluginCore::AnimatedTextButton> (choice);
        button->setButtonText (choice);
        button->getProperties().set (pluginCore::StyleIDs::fontCategory, pluginCore::FontCategory::standard);
        // The button fires on press rather than on release.
        button->setTriggeredOnMouseDown (true);
        button->getAnimator().setComponent (button.get());
        addAndMakeVisible (*button);

        tabs.push_back (button.get());
        buttons.push_back (std::move (button));
    }

    tabAttachment = std::make_unique<vk::pluginCore::TabAttachment> (parameter, tabs, nullptr);
}

ButtonBarComponent::~ButtonBarComponent()
{
    // Released in the body, so the attachment goes before any member, while the buttons it holds
    // pointers to still exist.
    tabAttachment.reset();
}

juce::TextButton* ButtonBarComponent::getButton (int index) const noexcept
{
    // An index out of range gives nullptr instead of touching the vector.
    return juce::isPositiveAndBelow (index, getNumButtons()) ? buttons[(size_t) index].get() : nullptr;
}

void ButtonBarComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The corner radius follows the editor width, from 10 at design size.
    const auto corner = vk::pluginCore::scaleForEditorWidth (*this, 10.0f);
    const juce::Rectangle<float> r (1.5f, 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f));

    // One rounded block whose outline reaches half a pixel from the edge.
    g.setColour (findColour (backgroundColourId));
    g.fillRoundedRectangle (r, corner);
    g.drawRoundedRectangle (r, corner, 2.0f);
}

void ButtonBarComponent::resized()
{
    const auto n = getNumButtons();

    // With no buttons there is nothing to lay out, and w / n below would divide by zero.
    if (n == 0)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    const auto q = w / n;

    // Each button reaches one pixel into its right neighbour, so the borders between
    // buttons never show a gap; the last one takes the remainder.
    for (int i = 0; i < n - 1; ++i)
        buttons[(size_t) i]->setBounds (i * q, 0, q + 1, h);

    // For w = 100 and n = 3, q = 33: the first two buttons take x 0 and 33, each 34 wide, and the
    // last takes x 65, 35 wide, ending exactly at 100.
    buttons[(size_t) (n - 1)]->setBounds ((n - 1) * q - 1, 0, w - (n - 1) * q + 1, h);
}
} // namespace vk::nure
