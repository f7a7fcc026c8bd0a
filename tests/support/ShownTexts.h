#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vk::test
{
/** A text a window shows in a label or on a text button, measured in the font its look
    draws it with, against the width its look gives it. */
struct ShownText
{
    juce::String text;
    bool isLabel = true;
    float fontHeight = 0.0f;
    float width = 0.0f;
    int available = 0;
};

/** Every visible label and text button under root with text, in the order of the tree, except
    those inside skip. Message thread. */
inline void collectShownTexts (juce::Component& root, std::vector<ShownText>& found, const juce::Component* skip = nullptr)
{
    if (! root.isVisible() || &root == skip)
        return;

    auto& lf = root.getLookAndFeel();

    // A label in a transparent colour (an alert's text for screen readers) shows nothing.
    if (auto* label = dynamic_cast<juce::Label*> (&root);
        label != nullptr && label->getText().isNotEmpty() && ! label->findColour (juce::Label::textColourId).isTransparent())
    {
        const auto font = lf.getLabelFont (*label);
        const auto area = lf.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());

        // Each line of a text with line breaks on a line of its own.
        float widest = 0.0f;
        for (const auto& line : juce::StringArray::fromLines (label->getText()))
            widest = juce::jmax (widest, font.getStringWidthFloat (line));

        found.push_back ({ label->getText(), true, font.getHeight(), widest, area.getWidth() });
    }
    else if (auto* button = dynamic_cast<juce::TextButton*> (&root); button != nullptr && button->getButtonText().isNotEmpty())
    {
        // The text area of JUCE's LookAndFeel_V2::drawButtonText, which draws the text of a
        // text button in every JUCE look.
        const auto font = lf.getTextButtonFont (*button, button->getHeight());
        const auto cornerSize = juce::jmin (button->getHeight(), button->getWidth()) / 2;
        const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button->isConnectedOnLeft() ? 4 : 2));
        const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button->isConnectedOnRight() ? 4 : 2));
        found.push_back ({ button->getButtonText(), false, font.getHeight(),
                           font.getStringWidthFloat (button->getButtonText()), button->getWidth() - leftIndent - rightIndent });
    }

    for (auto* child : root.getChildren())
        collectShownTexts (*child, found, skip);
}

/** Every label and text button under root shows its whole text on one line, and every label
    has the same font height (those inside skip left out). Returns what was checked, for
    further looks. */
inline std::vector<ShownText> expectLegible (juce::Component& root, const juce::String& what,
                                             const juce::Component* skip = nullptr)
{
    std::vector<ShownText> texts;
    collectShownTexts (root, texts, skip);

    float smallest = 1.0e9f, largest = 0.0f;

    for (const auto& t : texts)
    {
        // Half a pixel for the rounding of the text's width.
        EXPECT_LE (t.width, (float) t.available + 0.5f)
            << what << ": " << (t.isLabel ? "label" : "button") << " \"" << t.text << "\" needs " << t.width
            << " pixels at height " << t.fontHeight << ", has " << t.available;

        if (t.isLabel)
        {
            smallest = juce::jmin (smallest, t.fontHeight);
            largest = juce::jmax (largest, t.fontHeight);
        }
    }

    EXPECT_LE (largest - smallest, 0.5f) << what << ": labels at " << smallest << " to " << largest << " pixels";
    return texts;
}

/** Writes a picture of a window to NURE_SCREENSHOT_DIR (when that is set) for a person to look at. */
inline void saveScreenshot (juce::Component& c, const juce::String& name)
{
    const auto* dir = std::getenv ("NURE_SCREENSHOT_DIR");
    if (dir == nullptr)
        return;

    const auto file = juce::File (dir).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}
} // namespace vk::test
