#include "editor/panels/SideBarComponent.h"

#include "editor/look/Icons.h"
#include "framework/gui/controls/ComponentIgnoringRightButton.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/FrameworkIcons.h"

namespace vk::nure
{
namespace
{
const juce::Colour grey (0xff808080);
const juce::Colour light (0xffeeeeee);
const juce::Colour greyOver (0xffaaaaaa); // grey a third of the way to white
const juce::Colour separator (0xff1a1a1a);

constexpr int restingEdgeIndent = 3;

void setUpIconButton (juce::DrawableButton& button)
{
    button.setEdgeIndent (restingEdgeIndent);
}
} // namespace

SideBarComponent::SideBarComponent (AudioPluginAudioProcessor& p)
    : processor (p)
{
    setOpaque (true);

    // The panel opens at the press, so the button flips at the press too; the images are set
    // afterwards, as they depend on that.
    setUpIconButton (settingsButton);
    settingsButton.setTriggeredOnMouseDown (true);
    settingsButton.setClickingTogglesState (true);
    vk::pluginCore::setButtonPathImages (settingsButton, vk::pluginCore::createGearIcon(), grey, createPanelIcon(), light,
                                         greyOver, light);
    settingsButton.onClick = [this] { settingsButtonClicked(); };
    addAndMakeVisible (settingsButton);

    auto* freezeButton = new vk::pluginCore::ComponentIgnoringRightButton<juce::DrawableButton> (
        juce::String(), juce::DrawableButton::ImageFitted);
    setUpIconButton (*freezeButton);
    freezeButton->setClickingTogglesState (true);
    const auto snowflake = createSnowflakeIcon();
    vk::pluginCore::setButtonPathImages (*freezeButton, snowflake, grey, snowflake, light, greyOver, light);
    freezeControl = std::make_unique<vk::pluginCore::PluginToggleControl> (
        processor, ParameterIDs::freeze.getParamID(), freezeButton, TRANS ("Pause"), TRANS ("Resume"));
    addAndMakeVisible (*freezeControl);

    setUpIconButton (exportButton);
    const auto picture = createPictureIcon();
    vk::pluginCore::setButtonPathImages (exportButton, picture, grey, picture, light, greyOver, light);
    exportButton.onClick = [this] {
        if (onExportClicked)
            onExportClicked();
    };
    addChildComponent (exportButton);

    // Called at once with the current value, so the export button starts right.
    freezeAttachment = processor.createParameterAttachment (ParameterIDs::freeze.getParamID(),
                                                            [this] (float value) { exportButton.setVisible (value >= 0.5f); });

    // The word-mark turned a quarter anticlockwise reads from bottom to top. A push button: light
    // at rest, lighter grey under the mouse, grey while pressed.
    setUpIconButton (aboutButton);
    auto turned = createWordMarkIcon();
    turned.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));
    vk::pluginCore::setButtonPathImages (aboutButton, turned, light, turned, grey, greyOver, light);
    aboutButton.onClick = [this] {
        if (onAboutClicked)
            onAboutClicked();
    };
    aboutButton.setTriggeredOnMouseDown (true);
    addAndMakeVisible (aboutButton);
}

SideBarComponent::~SideBarComponent() = default;

void SideBarComponent::settingsButtonClicked()
{
    const bool on = settingsButton.getToggleState();

    // The open state draws the panel icon a little smaller, set off from its neighbours.
    settingsButton.setEdgeIndent (on ? juce::roundToInt ((float) settingsButton.getWidth() * 0.11f) : restingEdgeIndent);
    settingsButton.repaint();
    settingsButton.resized();

    if (onSettingsToggled)
        onSettingsToggled (on);
}

void SideBarComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    const auto lineWidth = juce::jmin (getWidth(), 1);
    g.setColour (separator);
    g.fillRect (getWidth() - lineWidth, 0, lineWidth, getHeight());
}

void SideBarComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    const int s = juce::jmax (juce::jmin (w, 15), (4 * w) / 6); // icon size
    const int mx = (w - s) / 2;                                 // side margin
    const int g = s / 7;                                        // top and bottom margin

    auto area = juce::Rectangle<int> (0, g, w, juce::jmax (0, h - 2 * g));

    // Three slots a bar-width high; the lower icons move up, closer together than their slots.
    settingsButton.setBounds (area.removeFromTop (w).reduced (mx));
    freezeControl->setBounds (area.removeFromTop (w).reduced (mx).translated (0, -(w / 8)));
    exportButton.setBounds (area.removeFromTop (w).reduced (mx).translated (0, -(w / 4)));

    area.removeFromBottom (mx);
    auto region = area.removeFromBottom (3 * w);
    region.removeFromTop (w);
    aboutButton.setBounds (region.reduced (w / 6, 0));
}
} // namespace vk::nure
