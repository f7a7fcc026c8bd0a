#pragma once

#include "editor/look/PluginColourIds.h"
#include "framework/gui/look/LookAndFeel.h"
#include "framework/gui/look/PluginHeaderComponent.h"
#include "framework/gui/presets/PresetsBar.h"

#include <memory>

namespace vk::nure
{
/** The plug-in window's look: a dark grey palette, Red Hat Text Medium for every text it draws
    and Azeret Mono Light for the frequency ruler and readout, rounded controls whose corner
    radius and text size follow the editor width, value bars for button sliders (property
    StyleIDs::buttonSlider), combo-box menus that open inside the editor, drop shadows under icon
    buttons and a triangular resize grip.

    Components outside any editor (JUCE's own windows over the plug-in: its file chooser, alert
    windows, the Standalone's frame and audio settings) keep JUCE's layout: their text takes
    the plug-in's face at JUCE's own sizes, their labels keep JUCE's margins and their combo
    boxes JUCE's arrow.

    It keeps whatever of the framework look it does not override. Everything except the font
    cache runs on the message thread.
*/
class PluginLookAndFeel : public vk::pluginCore::LookAndFeel,
                          public vk::pluginCore::PluginHeaderComponent::LookAndFeelMethods,
                          public vk::pluginCore::PresetsBar::LookAndFeelMethods
{
public:
    enum ColourIds
    {
        resizerColourId = PluginColourIds::resizer ///< the corner resize grip (the editor changes it per view)
    };

    /** The plug-in's three faces, loaded once per process and shared by every PluginLookAndFeel.
        Each font is at JUCE's default height of 14. */
    struct Fonts
    {
        Fonts();

        juce::Font regular; ///< Red Hat Text Regular: held only
        juce::Font medium;  ///< Red Hat Text Medium: every text this look draws
        juce::Font mono;    ///< Azeret Mono Light: frequency ruler and readout
    };

    /** A button bar as this look sees it (derive from it publicly): the text buttons inside one
        are outlined in its background colour, PluginColourIds::buttonBarBackground, so that
        neighbouring buttons read as separate pills. */
    struct ButtonBarMarker
    {
        virtual ~ButtonBarMarker() = default;
    };

    /** The text box of every slider drawn with this look. On rotary sliders (which button sliders
        are) it covers the slider exactly, so it hands the slider its presses, drags and wheel
        moves; it repaints the slider when the mouse enters or leaves, for the hover drawing. */
    class SliderLabelComp : public juce::Label
    {
    public:
        SliderLabelComp();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

    protected:
        juce::TextEditor* createEditorComponent() override;

    private:
        juce::Slider* getRotarySlider() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLabelComp)
    };

    /** What decides the drop shadow under a drawable button's image. */
    struct IconShadowState
    {
        bool enabled = true;
        bool toggledOn = false;
        bool mouseOverButton = false;    ///< over the button itself, children excluded
        bool secondaryClickHeld = false; ///< right button, or Ctrl together with Alt
        bool mouseDownOnButtonOrChild = false;
        bool overOrDraggingButtonOrChild = false;
    };

    PluginLookAndFeel();
    ~PluginLookAndFeel() override;

    /** True when c's property StyleIDs::buttonSlider is true, or else its direct parent's (two
        levels only): such sliders are drawn as rounded value bars with their value inside. */
    static bool isButtonSlider (const juce::Component& c);

    /** The shadow under a drawable button's image: black at 0.8 when toggled on, 0.6 when the
        mouse is over the button, else 0.4 (halved when disabled), radius 2; offset (0, 0) when
        disabled or pressed, (1, 1) at rest or while a secondary click is held, (1, 2) hovered. */
    static juce::DropShadow getIconShadow (const IconShadowState& state);

    //==============================================================================
    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;

    // juce::PopupMenu::LookAndFeelMethods
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component&) override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // juce::Label::LookAndFeelMethods
    juce::Font getLabelFont (juce::Label&) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;

    // juce::Slider::LookAndFeelMethods
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // juce::ResizableWindow::LookAndFeelMethods
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    // juce::AudioDeviceSelectorComponent (the Standalone's input level meter)
    /** JUCE's seven blocks, lit in the look's light "on" colour (the last one red) and unlit in
        the dark of its boxes: JUCE's own draws both in the slider thumb colour, lit at full and
        unlit at half strength, which with this look's dark thumb are a few grey levels apart. */
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

    // Framework components this plug-in never creates: nothing to lay out.
    void layoutPluginHeader (vk::pluginCore::PluginHeaderComponent&) override {}
    void layoutPresetsBar (vk::pluginCore::PresetsBar&, juce::Button&, juce::Button&, juce::Button&) override {}

    //==============================================================================
    /** Keeps the shared faces alive for as long as this look lives. (These members hide the
        framework look's Barlow faces of the same names on purpose: the plug-in's text is
        Red Hat Text.) */
    std::shared_ptr<Fonts> fonts;

    juce::Font regularFont; ///< held only
    juce::Font mediumFont;  ///< labels, text buttons, combo boxes, popup menus
    juce::Font monoFont;    ///< read by the frequency ruler and the readout pop-up

private:
    // drawPopupMenuItem, step by step.
    struct PopupMenuItemColours
    {
        juce::Colour ink, fill, highlightedText;
    };

    void drawPopupMenuSeparator (juce::Graphics&, const juce::Rectangle<int>& area);
    PopupMenuItemColours getPopupMenuItemColours (bool isHighlighted, bool isTicked, bool tickedLeaf,
                                                  const juce::Colour* textColour) const;
    void drawPopupMenuItemBox (juce::Graphics&, const juce::Rectangle<int>& area, const juce::Rectangle<int>& inner,
                               juce::Colour fill, bool tickedLeaf, bool isHighlighted);
    /** Draws the arrow at the right end of the text's room; returns the width it takes. */
    float drawSubMenuArrow (juce::Graphics&, const juce::Rectangle<int>& inner, float right, float available);
    void drawPopupMenuItemText (juce::Graphics&, const juce::Rectangle<int>& area, const juce::Rectangle<int>& textBox,
                                const juce::String& text, const juce::String& shortcutKeyText);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLookAndFeel)
};
} // namespace vk::nure
