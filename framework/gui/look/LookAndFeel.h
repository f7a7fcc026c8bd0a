#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vk::pluginCore
{
/** The framework's look-and-feel: JUCE's V4 dark scheme, the Barlow faces loaded from font data
    embedded in the binary (so text never depends on the fonts a machine has), a few colours for
    the framework's own components, and thin scroll bars, a 1-pixel caret, compact labels, file
    rows and tree triangles.

    Plug-ins derive their own look from it. Everything except the two static getters runs on the
    message thread.
*/
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The framework's four faces, loaded once per process and shared by every look-and-feel
        (see getSharedFonts). Each font is at JUCE's default height of 14. */
    struct VkFonts
    {
        VkFonts();

        juce::Font regular;  ///< Barlow Regular: labels, text buttons, popup menus
        juce::Font semiBold; ///< Barlow SemiBold: labels whose "bold" property is true
        juce::Font bold;     ///< Barlow Bold: held for plug-ins, unused here
        juce::Font mono;     ///< a medium-weight monospaced face: held for plug-ins, unused here
    };

    /** The text caret of every text editor drawn with this look: JUCE's caret (colour, 380 ms
        blink, shown only while its owner has the focus) but caretWidth pixels wide. */
    class MyCaretComponent : public juce::CaretComponent
    {
    public:
        explicit MyCaretComponent (juce::Component* keyFocusOwner);

        void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

        int caretWidth = 1;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyCaretComponent)
    };

    LookAndFeel();
    ~LookAndFeel() override;

    /** The process-wide font set, built on first demand and freed with the last look-and-feel
        that holds it. Any thread. */
    static std::shared_ptr<VkFonts> getSharedFonts();

    /** The font height at which text, set in font, fits availableWidth: height itself when the
        text fits at that height, else height scaled down in proportion to the overflow
        (truncated). One proportional step, assuming width grows with height. Message thread. */
    static int getFittedFontHeight (juce::Font font, int availableWidth, int height, const juce::String& text);

    //==============================================================================
    // juce::ScrollBar::LookAndFeelMethods
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    // juce::Button::LookAndFeelMethods
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // juce::TextEditor::LookAndFeelMethods
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // juce::FileBrowserComponent::LookAndFeelMethods
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // juce::TreeView::LookAndFeelMethods
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;

    // juce::PopupMenu::LookAndFeelMethods
    juce::Font getPopupMenuFont() override;

    // juce::Label::LookAndFeelMethods
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;

    // juce::AlertWindow::LookAndFeelMethods
    /** JUCE's alert box, with its icon whole inside the box, in the column the alert keeps free
        for it left of the text (JUCE's own draws a larger icon half outside the box's top left
        corner, over the first lines of the text). */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    //==============================================================================
    /** Size of the editor that uses this look; written by the editor on every resize. */
    int editorHeight = 100;
    int editorWidth = 100;

    /** Keeps the shared faces alive for as long as this look lives. */
    std::shared_ptr<VkFonts> fonts;

    juce::Font regularFont, semiBoldFont, boldFont, monoFont;

    juce::Font labelFont;     ///< plain labels, text buttons, popup menus, fitted-height measuring
    juce::Font boldLabelFont; ///< labels whose property "bold" is true

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace vk::pluginCore
