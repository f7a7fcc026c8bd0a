/*
 * Builds two arrow buttons from one icon: the right arrow uses the path as drawn, and the left
 * arrow uses it turned by half a circle. Each button fires at the press and forwards to the
 * owner's callback only when one has been set.
 */
#include "editor/panels/CyclingArrowsComponent.h"

#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/FrameworkIcons.h"

namespace vk::nure
{
namespace
{
const juce::Colour arrowColour (0xff808080);
const juce::Colour arrowOverColour (0xff767676); // a little darker under the mouse

void setUpArrow (juce::DrawableButton& button, const juce::Path& arrow)
{
    button.setTriggeredOnMouseDown (true);
    vk::pluginCore::setButtonPathImages (button, arrow, arrowColour, arrow, arrowColour, arrowOverColour,
                                         arrowOverColour);
}
} // namespace

CyclingArrowsComponent::CyclingArrowsComponent()
{
    // Opaque holds because paint fills every pixel with the background colour.
    setOpaque (true);

    auto arrow = vk::pluginCore::createArrowIcon();

    setUpArrow (nextButton, arrow);
    nextButton.onClick = [this] {
        if (onNext != nullptr)
            onNext();
    };
    addAndMakeVisible (nextButton);

    // A half turn of the same path points it the other way for the left arrow.
    arrow.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));

    setUpArrow (previousButton, arrow);
    previousButton.onClick = [this] {
        if (onPrevious != nullptr)
            onPrevious();
    };
    addAndMakeVisible (previousButton);
}

CyclingArrowsComponent::~CyclingArrowsComponent() = default;

void CyclingArrowsComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
}

void CyclingArrowsComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // With an odd width the middle column stays empty.
    const auto left = juce::jmin (w, (int) ((float) w * 0.5f));
    previousButton.setBounds (0, 0, left, h);

    const auto right = juce::jmin (w - left, previousButton.getWidth());
    nextButton.setBounds (w - right, 0, right, h);
}
} // namespace vk::nure
