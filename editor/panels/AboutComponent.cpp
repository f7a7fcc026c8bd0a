#include "editor/panels/AboutComponent.h"

#include "framework/gui/look/StyleIDs.h"
#include "framework/platform/PlatformLauncher.h"

#include <cmath>

namespace vk::nure
{
AboutComponent::AboutComponent (vk::pluginCore::PluginProcessor& p)
    : processor (p)
{
    nameLabel.setText (processor.getName().toUpperCase(), juce::dontSendNotification);
    aboutTextLabel.setText (processor.getAboutText(), juce::dontSendNotification);
    creditsLabel.setText ("Nure by Vaskor", juce::dontSendNotification);
    copyrightLabel.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (processor.getReleaseYear())
                                + " " + processor.getCompanyName(),
                            juce::dontSendNotification);
    webLabel.setText (getWebAddress().getDomain(), juce::dontSendNotification);

    // The look-and-feel sizes label text from these (a multiple of the window's body text).
    nameLabel.getProperties().set (pluginCore::StyleIDs::fontScale, 6.0);
    webLabel.getProperties().set (pluginCore::StyleIDs::fontScale, 2.0);

    for (auto* label : { &nameLabel, &aboutTextLabel, &creditsLabel, &copyrightLabel, &webLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    copyrightLabel.setJustificationType (juce::Justification::bottomLeft);

    // Only the address takes clicks of its own; a click anywhere else reaches this panel directly.
    webLabel.setInterceptsMouseClicks (true, false);
    webLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    webLabel.addMouseListener (this, false);
}

AboutComponent::~AboutComponent()
{
    webLabel.removeMouseListener (this);
}

juce::URL AboutComponent::getWebAddress()
{
    return juce::URL (NURE_WEB_BASE_URL);
}

void AboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void AboutComponent::resized()
{
    // Every proportion is of the height: the texts keep their places at any window size.
    const auto h = getHeight();
    const int m = (int) (0.03f * (float) h);
    const int width = juce::jmax (0, getWidth() - 2 * m);
    int height = juce::jmax (0, h - 2 * m);

    const int u1 = (int) (0.1f * (float) height);
    const int u2 = (int) (0.08f * (float) height);
    const int u3 = (int) (0.05f * (float) height);

    const int b = juce::jmin (height, u3);
    copyrightLabel.setBounds (m, m + height - b, width, b);
    height -= b;

    const int t = juce::jmin (height, u1);
    height -= t;
    int y = m + t + u1 / 2;

    // Each box overlaps the next by a third of u1, so the lines sit closer than their boxes.
    const int n = juce::jmin (height, 3 * u1);
    nameLabel.setBounds (m, y, width, n);
    height -= n;
    y += n - u1 / 3;

    const int a = juce::jmin (height, u2);
    aboutTextLabel.setBounds (m, y, width, a);
    height -= a;
    y += a - u1 / 3;

    const int c = juce::jmin (height, 2 * u2);
    creditsLabel.setBounds (m, y, width, c);
    height -= c;
    y += c;

    // Only the address itself is clickable: the label is as wide as its text, centred (and wider
    // than the panel, still centred, when the text does not fit).
    webLabel.setBounds (m, y, width, juce::jmin (height, u2));
    const auto font = webLabel.getLookAndFeel().getLabelFont (webLabel);
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (webLabel.getText()));
    webLabel.setBounds (m + (width - textWidth) / 2, y, textWidth, webLabel.getHeight());
}

void AboutComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &webLabel)
        vk::pluginCore::PlatformLauncher::openWebPage (getWebAddress());

    setVisible (false);
}

void AboutComponent::lookAndFeelChanged()
{
    // The address's width depends on the font.
    resized();
}
} // namespace vk::nure
