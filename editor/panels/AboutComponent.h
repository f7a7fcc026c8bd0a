#pragma once

#include "framework/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::nure
{
/** The overlay that covers the whole window and names the product, its version and plug-in
    format, the makers and their web site. It starts hidden; the main layout shows it, and any
    click on it hides it again. A click on the web address also opens the site in the browser.

    Message thread only.
*/
class AboutComponent : public juce::Component
{
public:
    explicit AboutComponent (vk::pluginCore::PluginProcessor& processor);
    ~AboutComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    /** The address a click on the web label opens; the label shows its host. */
    static juce::URL getWebAddress();

    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    const juce::Label& getAboutTextLabel() const noexcept { return aboutTextLabel; }
    const juce::Label& getCreditsLabel() const noexcept { return creditsLabel; }
    const juce::Label& getCopyrightLabel() const noexcept { return copyrightLabel; }
    const juce::Label& getWebLabel() const noexcept { return webLabel; }

private:
    vk::pluginCore::PluginProcessor& processor;
    juce::Colour backgroundColour { 0xff111111 };
    juce::Label nameLabel, aboutTextLabel, creditsLabel, copyrightLabel, webLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
} // namespace vk::nure
