#include "editor/look/PluginLookAndFeel.h"

#include "PluginFontData.h"
#include "framework/SharedInstanceHolder.h"
#include "framework/gui/controls/ValueTextEditor.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/EmbeddedFont.h"
#include "framework/gui/look/StyleIDs.h"

#include <cmath>

namespace vk::nure
{
namespace
{
using vk::pluginCore::getScaledFontHeight;
using vk::pluginCore::scaleForEditorWidth;
namespace StyleIDs = vk::pluginCore::StyleIDs;
namespace FontCategory = vk::pluginCore::FontCategory;

/** The look's colours, each named for its role. The colour table in the constructor hands them
    to the colour ids, which stay the registry components read with findColour; the last few
    belong to drawing rules that no colour id carries. */
namespace Palette
{
const juce::Colour surface { 0xff232323 };           ///< side bar, button bars, previews, buttons, combo boxes, slider thumbs
const juce::Colour panel { 0xff323232 };             ///< settings panel, colour-map arrows, value-bar tracks
const juce::Colour ruler { 0xff101010 };             ///< the frequency ruler
const juce::Colour foreground { 0xffffffff };        ///< text, combo-box arrows and focus outlines, scroll-bar thumbs
const juce::Colour textOnLight = surface;            ///< text on a light fill: a button that is on, a highlighted menu item
const juce::Colour buttonLight { 0xffe7e7e7 };       ///< a button that is on, the text of one that is off (white, darker by 0.1)
const juce::Colour caret { 0xffaaaaaa };             ///< the text caret (white, darker by 0.5)
const juce::Colour textSelection { 0x80ffffff };     ///< selected text in a slider's text box
const juce::Colour readoutBackground { 0x80232323 }; ///< under the frequency readout: the surface at alpha 0.5
const juce::Colour resizeGrip { 0x80555555 };        ///< the corner grip: JUCE's dark grey at alpha 0.5
const juce::Colour menuBackground { 0xfa2b2b2b };    ///< popup menus: 0xff2b2b2b at alpha 0.98
const juce::Colour menuText { 0xffeaeaea };          ///< menu items: the panel grey under white at alpha 0.9
const juce::Colour menuHeaderText = panel;           ///< menu section headers, on a band of its contrasting colour
const juce::Colour menuHighlight { 0xfff2f2f2 };     ///< the highlighted menu item's fill (white, darker by 0.05)
const juce::Colour noTextBoxOutline { 0x00000000 };  ///< slider text boxes draw no outline
const juce::Colour noComboBoxOutline { 0x00ffffff }; ///< nor do combo boxes (white at alpha 0)

const juce::Colour iconShadow = juce::Colours::black;                   ///< its alpha follows the button's state
const juce::Colour unsetResizer = juce::Colours::black;                 ///< the corner grip when its colour id holds no colour
const juce::Colour barTextBackground = juce::Colours::transparentBlack; ///< behind the value text of linear bar sliders
const juce::Colour meterPeak = juce::Colours::red;                      ///< the level meter's last block
} // namespace Palette

/** The corner radius of rounded controls: 10 on the design canvas, scaled to the editor. */
float standardRadius (const juce::Component& c)
{
    return scaleForEditorWidth (c, 10.0f);
}

/** The area rounded controls fill: inset so that a 2-pixel outline stays inside the bounds. */
juce::Rectangle<float> hoverInset (int width, int height)
{
    return { 2.5f, 2.5f, juce::jmax (0.0f, (float) width - 5.0f), juce::jmax (0.0f, (float) height - 5.0f) };
}

/** The slight brightening of a surface under the mouse: each channel 255 - (255 - c) x 0.9433963. */
juce::Colour withHoverTint (juce::Colour c)
{
    return c.brighter (0.06f);
}

/** JUCE's own windows that appear over the plug-in (its file chooser, alert windows, the
    Standalone's frame and audio settings) are not laid out on the design canvas: they hold no
    editor, and design sizes there (33 pixels and more) would not fit JUCE's layout. Their text
    takes the plug-in's face at JUCE's own sizes instead. */
bool isInEditor (const juce::Component& c)
{
    return vk::pluginCore::findEnclosingEditor (c) != nullptr;
}

/** The text height of JUCE's windows: its labels' default font height. */
constexpr float juceWindowTextHeight = 15.0f;

bool isHorizontalTextStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}
} // namespace

//==============================================================================
PluginLookAndFeel::Fonts::Fonts()
    : regular (vk::pluginCore::makeEmbeddedFont (PluginFontData::RedHatTextRegular_ttf,
                                                 (size_t) PluginFontData::RedHatTextRegular_ttfSize)),
      medium (vk::pluginCore::makeEmbeddedFont (PluginFontData::RedHatTextMedium_ttf,
                                                (size_t) PluginFontData::RedHatTextMedium_ttfSize)),
      mono (vk::pluginCore::makeEmbeddedFont (PluginFontData::AzeretMonoLight_ttf,
                                              (size_t) PluginFontData::AzeretMonoLight_ttfSize))
{
}

//==============================================================================
PluginLookAndFeel::SliderLabelComp::SliderLabelComp()
    : juce::Label (juce::String(), juce::String())
{
}

juce::Slider* PluginLookAndFeel::SliderLabelComp::getRotarySlider() const
{
    auto* slider = findParentComponentOfClass<juce::Slider>();
    return slider != nullptr && slider->isRotary() ? slider : nullptr;
}

// A button slider's text box covers the slider exactly, so the event's coordinates are the
// slider's too and can be handed on unchanged.
void PluginLookAndFeel::SliderLabelComp::mouseDown (const juce::MouseEvent& e)
{
    if (auto* slider = getRotarySlider())
        slider->mouseDown (e);
}

void PluginLookAndFeel::SliderLabelComp::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* slider = getRotarySlider())
        slider->mouseDrag (e);
}

void PluginLookAndFeel::SliderLabelComp::mouseUp (const juce::MouseEvent& e)
{
    auto* slider = findParentComponentOfClass<juce::Slider>();
    if (slider == nullptr)
        return;

    juce::Label::mouseUp (e); // single-click editing, when enabled

    if (slider->isRotary())
    {
        slider->mouseUp (e);
        slider->repaint();
    }
}

void PluginLookAndFeel::SliderLabelComp::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (auto* slider = getRotarySlider())
        slider->mouseWheelMove (e, wheel);
}

void PluginLookAndFeel::SliderLabelComp::mouseEnter (const juce::MouseEvent&)
{
    if (auto* slider = findParentComponentOfClass<juce::Slider>())
        slider->repaint();
}

void PluginLookAndFeel::SliderLabelComp::mouseExit (const juce::MouseEvent&)
{
    if (auto* slider = findParentComponentOfClass<juce::Slider>())
        slider->repaint();
}

juce::TextEditor* PluginLookAndFeel::SliderLabelComp::createEditorComponent()
{
    auto* textEditor = new vk::pluginCore::ValueTextEditor (*this);
    textEditor->setBorder (juce::BorderSize<int> (0));
    textEditor->setJustification (getJustificationType());
    textEditor->setTooltip (getTooltip());
    textEditor->setIndents (0, 0);
    return textEditor;
}

//==============================================================================
PluginLookAndFeel::PluginLookAndFeel()
    : fonts (vk::pluginCore::SharedInstanceHolder<Fonts>::getSharedData()),
      regularFont (fonts->regular),
      mediumFont (fonts->medium),
      monoFont (fonts->mono)
{
    setColour (juce::Label::textColourId, Palette::foreground);
    setColour (juce::Slider::textBoxTextColourId, Palette::foreground);
    setColour (juce::Slider::textBoxOutlineColourId, Palette::noTextBoxOutline);
    setColour (resizerColourId, Palette::resizeGrip);
    setColour (PluginColourIds::sideBarBackground, Palette::surface);
    setColour (PluginColourIds::frequencyRulerBackground, Palette::ruler);
    setColour (PluginColourIds::settingsPanelBackground, Palette::panel);
    setColour (PluginColourIds::cyclingArrowsBackground, Palette::panel);
    setColour (PluginColourIds::buttonBarBackground, Palette::surface);
    setColour (PluginColourIds::colourMapPreviewBackground, Palette::surface);
    setColour (PluginColourIds::readoutPopupBackground, Palette::readoutBackground);
    setColour (PluginColourIds::readoutPopupText, Palette::foreground);
    setColour (juce::CaretComponent::caretColourId, Palette::caret);
    setColour (juce::TextButton::buttonColourId, Palette::surface);
    setColour (juce::TextButton::buttonOnColourId, Palette::buttonLight);
    setColour (juce::TextButton::textColourOffId, Palette::buttonLight);
    setColour (juce::TextButton::textColourOnId, Palette::textOnLight);
    setColour (juce::ComboBox::backgroundColourId, Palette::surface);
    setColour (juce::ComboBox::outlineColourId, Palette::noComboBoxOutline);
    setColour (juce::ComboBox::textColourId, Palette::foreground);
    setColour (juce::ComboBox::arrowColourId, Palette::foreground);
    setColour (juce::ComboBox::focusedOutlineColourId, Palette::foreground);
    setColour (juce::Slider::backgroundColourId, Palette::panel);
    setColour (juce::Slider::thumbColourId, Palette::surface);
    setColour (juce::Slider::textBoxTextColourId, Palette::foreground);
    setColour (juce::Slider::textBoxHighlightColourId, Palette::textSelection);
    setColour (juce::PopupMenu::backgroundColourId, Palette::menuBackground);
    setColour (juce::PopupMenu::textColourId, Palette::menuText);
    setColour (juce::PopupMenu::headerTextColourId, Palette::menuHeaderText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::menuHighlight);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::textOnLight);
    setColour (juce::ScrollBar::thumbColourId, Palette::foreground);
}

PluginLookAndFeel::~PluginLookAndFeel() = default;

bool PluginLookAndFeel::isButtonSlider (const juce::Component& c)
{
    if ((bool) c.getProperties()[StyleIDs::buttonSlider])
        return true;

    auto* parent = c.getParentComponent();
    return parent != nullptr && (bool) parent->getProperties()[StyleIDs::buttonSlider];
}

juce::DropShadow PluginLookAndFeel::getIconShadow (const IconShadowState& state)
{
    auto alpha = state.toggledOn ? 0.8f : (state.mouseOverButton ? 0.6f : 0.4f);
    juce::Point<int> offset (1, 1);

    if (! state.enabled)
    {
        alpha *= 0.5f;
        offset = {};
    }
    else if (state.secondaryClickHeld)
        offset = { 1, 1 }; // a secondary click never presses the icon down
    else if (state.mouseDownOnButtonOrChild)
        offset = {};
    else if (state.overOrDraggingButtonOrChild)
        offset = { 1, 2 };

    return juce::DropShadow (Palette::iconShadow.withAlpha (alpha), 2, offset);
}

//==============================================================================
void PluginLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    const auto r = standardRadius (button);

    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (isDown)
        base = base.contrasting (0.2f);
    else if (isHighlighted)
        base = base.contrasting (0.05f);

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    g.setColour (base);

    if (! (left || right || top || bottom))
    {
        const juce::Rectangle<float> area (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f));
        g.fillRoundedRectangle (area, r);

        // Neighbouring buttons on a bar read as separate pills.
        if (button.findParentComponentOfClass<ButtonBarMarker>() != nullptr)
        {
            g.setColour (findColour (PluginColourIds::buttonBarBackground));
            g.drawRoundedRectangle (area, r, 2.0f);
        }
        return;
    }

    juce::Path outline;
    outline.addRoundedRectangle (0.0f, 0.0f, w, h, r, r, ! (left || top), ! (right || top), ! (left || bottom),
                                 ! (right || bottom));
    g.fillPath (outline);

    if (isDown || button.getToggleState())
    {
        g.setColour (button.findColour (juce::ComboBox::focusedOutlineColourId));
        g.strokePath (outline, juce::PathStrokeType (1.0f));
    }
}

juce::Font PluginLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    if (! isInEditor (button))
        return mediumFont.withHeight (juce::jmin (juceWindowTextHeight, 0.6f * (float) buttonHeight));

    return mediumFont.withHeight (getScaledFontHeight (button));
}

void PluginLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    const auto& props = button.getProperties();

    if ((bool) props[StyleIDs::background])
    {
        const auto c = button.findColour (juce::ComboBox::backgroundColourId);
        const auto area = hoverInset (button.getWidth(), button.getHeight());
        const auto r = standardRadius (button) / 2.0f;

        g.setColour (button.isMouseButtonDown (false) ? withHoverTint (c) : c);
        g.fillRoundedRectangle (area, r);
        g.setColour (c);
        g.drawRoundedRectangle (area, r, 2.0f);
    }

    if ((bool) props[StyleIDs::noShadows])
        return;

    // The image itself is a child of the button and paints on top of the shadow.
    if (auto* image = button.getCurrentImage())
    {
        const auto mods = juce::ModifierKeys::currentModifiers;

        IconShadowState state;
        state.enabled = button.isEnabled();
        state.toggledOn = button.getToggleState();
        state.mouseOverButton = button.isMouseOver (false);
        state.secondaryClickHeld = mods.isRightButtonDown() || (mods.isCtrlDown() && mods.isAltDown());
        state.mouseDownOnButtonOrChild = button.isMouseButtonDown (true);
        state.overOrDraggingButtonOrChild = button.isMouseOverOrDragging (true);

        getIconShadow (state).drawForPath (g, image->getOutlineAsPath());
    }
}

//==============================================================================
void PluginLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                            const juce::PopupMenu::Options& options)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);

    // A menu in a window of its own, on a desktop that cannot blend windows, is opaque (JUCE fills
    // it white first): nothing can show through rounded corners, so it is square, in its colour.
    if (options.getParentComponent() == nullptr && ! juce::Desktop::canUseSemiTransparentWindows())
    {
        g.fillAll (background.withAlpha (1.0f));
        return;
    }

    g.setColour (background);
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f),
                            4.0f);
}

void PluginLookAndFeel::preparePopupMenuWindow (juce::Component& menuWindow)
{
    juce::LookAndFeel_V4::preparePopupMenuWindow (menuWindow);

    // A menu inside the editor is a child component, which JUCE still makes opaque wherever the
    // desktop cannot blend windows, filling it white under the background: the rounded corners
    // showed white dots. The editor paints behind a child that is not opaque.
    if (menuWindow.getParentComponent() != nullptr)
        menuWindow.setOpaque (false);
}

void PluginLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (icon != nullptr)
    {
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                                 shortcutKeyText, icon, textColour);
        return;
    }

    if (isSeparator)
    {
        drawPopupMenuSeparator (g, area);
        return;
    }

    // A ticked item shows its tick as a filled box; an item's own colour tints that box.
    const bool tickedLeaf = isTicked && ! hasSubMenu;
    const auto itemColours = getPopupMenuItemColours (isHighlighted, isTicked, tickedLeaf, textColour);
    const auto inner = area.reduced (area.getHeight() / 10);

    drawPopupMenuItemBox (g, area, inner, itemColours.fill, tickedLeaf, isHighlighted);

    auto textInk = (isHighlighted || tickedLeaf) ? itemColours.highlightedText : itemColours.ink;
    if (! isActive && ! isTicked)
        textInk = textInk.withMultipliedAlpha (0.4f);

    g.setColour (textInk);

    const auto margin = juce::jmin (0.2f * (float) inner.getHeight(), (float) inner.getWidth());
    const auto textX = (float) inner.getX() + margin;
    auto textWidth = (float) inner.getWidth() - margin;

    if (hasSubMenu)
        textWidth -= drawSubMenuArrow (g, inner, textX + textWidth, textWidth);

    textWidth -= juce::jmin (textWidth, 3.0f);

    const juce::Rectangle<int> textBox (juce::roundToInt (textX), juce::roundToInt ((float) inner.getY()),
                                        juce::roundToInt (textWidth), juce::roundToInt ((float) inner.getHeight()));
    drawPopupMenuItemText (g, area, textBox, text, shortcutKeyText);
}

void PluginLookAndFeel::drawPopupMenuSeparator (juce::Graphics& g, const juce::Rectangle<int>& area)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId).contrasting (0.15f));
    g.fillRect (area.getX() + 4, area.getY() + area.getHeight() / 2 - 1, juce::jmax (0, area.getWidth() - 8), 1);
}

PluginLookAndFeel::PopupMenuItemColours PluginLookAndFeel::getPopupMenuItemColours (bool isHighlighted, bool isTicked,
                                                                                    bool tickedLeaf,
                                                                                    const juce::Colour* textColour) const
{
    PopupMenuItemColours c { findColour (juce::PopupMenu::textColourId),
                             findColour (juce::PopupMenu::highlightedBackgroundColourId),
                             findColour (juce::PopupMenu::highlightedTextColourId) };

    if (textColour != nullptr)
    {
        if (tickedLeaf)
            c.fill = *textColour;
        else if (! isTicked && ! isHighlighted)
            c.ink = *textColour;
        else
            c.ink = c.fill = *textColour;
    }

    return c;
}

void PluginLookAndFeel::drawPopupMenuItemBox (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::Rectangle<int>& inner, juce::Colour fill, bool tickedLeaf,
                                              bool isHighlighted)
{
    const juce::Rectangle<float> fillBox ((float) inner.getX() + 0.5f, (float) inner.getY() + 0.5f,
                                          juce::jmax (0.0f, (float) inner.getWidth() - 1.0f),
                                          juce::jmax (0.0f, (float) inner.getHeight() - 1.0f));
    const auto radius = (float) (area.getHeight() / 5);

    if (tickedLeaf)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (fillBox, radius);
    }

    if (isHighlighted)
    {
        g.setColour (fill.withAlpha (0.6f));
        g.fillRoundedRectangle (fillBox, radius);
    }
}

float PluginLookAndFeel::drawSubMenuArrow (juce::Graphics& g, const juce::Rectangle<int>& inner, float right,
                                           float available)
{
    const auto q = getPopupMenuFont().getAscent() * 0.25f;
    const auto arrowWidth = juce::jmin (std::round (2.0f * q), available);
    const auto x0 = right - arrowWidth;
    const auto cy = (float) (inner.getY() + inner.getHeight() / 2);

    juce::Path arrow;
    arrow.addTriangle (x0, cy - q, x0, cy + q, x0 + q, cy);
    g.fillPath (arrow);
    return arrowWidth;
}

void PluginLookAndFeel::drawPopupMenuItemText (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               const juce::Rectangle<int>& textBox, const juce::String& text,
                                               const juce::String& shortcutKeyText)
{
    const auto menuFont = getPopupMenuFont();
    const auto font = menuFont.withHeight (juce::jmin (
        0.75f * (float) area.getHeight(),
        (float) getFittedFontHeight (menuFont, area.getWidth(), area.getHeight(), text)));

    g.setFont (font);
    g.drawFittedText (text, textBox, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (0.95f));
        g.drawText (shortcutKeyText, textBox.toFloat(), juce::Justification::centredRight, true);
    }
}

void PluginLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    const auto headerText = findColour (juce::PopupMenu::headerTextColourId);
    const auto t = (int) ((float) area.getHeight() * 0.15f);

    g.setColour (headerText.contrasting (0.9f));
    g.fillRect (area.getX(), area.getY() + t, juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight() - 2 * t));

    const auto font = getPopupMenuFont();
    const auto k = (int) ((float) area.getHeight() * 0.2f);

    g.setColour (headerText);
    g.setFont (font.withHeight (font.getHeight() * 0.8f));
    g.drawFittedText (sectionName, area.getX() + k, area.getY() + k / 4, area.getWidth() - k, area.getHeight() - k,
                      juce::Justification::bottomLeft, 1);
}

juce::Font PluginLookAndFeel::getPopupMenuFont()
{
    return mediumFont.withHeight (juce::jmax ((float) editorWidth * (1.0f / 35.0f), 11.0f));
}

void PluginLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    const auto font = getPopupMenuFont();
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (0.8f * font.getHeight());

    const auto textWidth = (int) std::ceil (font.withHeight (0.75f * (float) idealHeight).getStringWidthFloat (text));
    idealWidth = juce::jmax (2 * idealHeight, idealHeight + textWidth);
}

int PluginLookAndFeel::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    return 3;
}

//==============================================================================
void PluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                      int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // JUCE's windows leave room for the arrow that tells their boxes from text fields.
    if (! isInEditor (box))
    {
        juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }

    // No arrow: the box is a rounded surface, its selected text is the label child.
    const auto c = box.findColour (juce::ComboBox::backgroundColourId);
    const auto area = hoverInset (width, height);
    const auto r = standardRadius (box);

    g.setColour (box.isMouseOverOrDragging (true) ? withHoverTint (c) : c);
    g.fillRoundedRectangle (area, r);
    g.setColour (c);
    g.drawRoundedRectangle (area, r, 2.0f);
}

juce::Font PluginLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (! isInEditor (box))
        return mediumFont.withHeight (juce::jmin (juceWindowTextHeight, 0.85f * (float) box.getHeight()));

    return mediumFont.withHeight (getScaledFontHeight (box));
}

juce::Label* PluginLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label (juce::String(), juce::String());
    label->setInterceptsMouseClicks (false, false); // clicks go to the box
    return label;
}

void PluginLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (! isInEditor (box))
    {
        juce::LookAndFeel_V4::positionComboBoxText (box, label); // beside the arrow, in getComboBoxFont
        return;
    }

    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options PluginLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    const int numColumns = box.getProperties().getWithDefault (StyleIDs::menuColumns, -1);
    const auto numItems = box.getNumItems();

    // Inside a plug-in the menu is a child of the editor, not a desktop window of its own:
    // hosts handle separate top-level windows of a plug-in badly.
    return juce::PopupMenu::Options()
        .withParentComponent (box.findParentComponentOfClass<juce::AudioProcessorEditor>())
        .withTargetComponent (&box)
        .withInitiallySelectedItem (box.getSelectedId())
        .withItemThatMustBeVisible (numItems > 0 ? box.getItemId (numItems - 1) : 0)
        .withMinimumWidth (box.getWidth())
        .withMinimumNumColumns (numColumns > 0 ? numColumns : 1)
        .withMaximumNumColumns (numColumns > 0 ? numColumns : 0) // 0: JUCE's own limit
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
        .withStandardItemHeight (juce::roundToInt (0.85f * (float) label.getHeight()));
}

//==============================================================================
juce::Font PluginLookAndFeel::getLabelFont (juce::Label& label)
{
    // Outside the editor the size is the one JUCE gave the label (its default unless the window
    // chose another, as combo boxes do for their text).
    if (! isInEditor (label))
        return mediumFont.withHeight (label.getFont().getHeight());

    return mediumFont.withHeight (getScaledFontHeight (label));
}

juce::BorderSize<int> PluginLookAndFeel::getLabelBorderSize (juce::Label& label)
{
    // JUCE's windows set their labels beside their fields with JUCE's own margins.
    if (! isInEditor (label))
        return label.getBorderSize();

    return vk::pluginCore::LookAndFeel::getLabelBorderSize (label);
}

//==============================================================================
int PluginLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return 1;
}

void PluginLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    if (! isButtonSlider (slider))
    {
        juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                                slider);
        return;
    }

    // A value bar: the track fills the inset area, the bar grows from the left (or the right
    // when "reversed") in a slightly lighter shade.
    const auto r = standardRadius (slider);
    const auto bg = slider.findColour (juce::Slider::backgroundColourId, true);
    const juce::Rectangle<float> area ((float) x + 2.5f, (float) y + 2.5f, juce::jmax (0.0f, (float) width - 5.0f),
                                       juce::jmax (0.0f, (float) height - 5.0f));

    g.setColour (bg);
    g.fillRoundedRectangle (area, r);

    {
        juce::Graphics::ScopedSaveState saved (g);

        juce::Path clip;
        clip.addRoundedRectangle (area.expanded (0.5f), r);
        g.reduceClipRegion (clip);

        const bool reversed = slider.getProperties()[StyleIDs::reversed];
        const auto proportion = reversed ? 1.0f - sliderPos : sliderPos;
        const auto barWidth = juce::jlimit (0.0f, area.getWidth(), (float) (int) (proportion * (float) width));
        const auto barX = reversed ? area.getRight() - barWidth : area.getX();
        const juce::Rectangle<float> bar (barX, area.getY(), barWidth, area.getHeight());

        g.setColour (withHoverTint (bg));
        g.fillRoundedRectangle (bar, r);
        g.setColour (bg);
        g.drawRoundedRectangle (bar, r, 2.0f);
    }

    g.setColour (bg);
    g.drawRoundedRectangle (area, r, 2.0f);
}

juce::Label* PluginLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new SliderLabelComp();
    label->setTooltip (slider.getTooltip());

    const auto style = slider.getSliderStyle();
    if (isHorizontalTextStyle (style))
    {
        label->setJustificationType (juce::Justification::centredRight);
    }
    else
    {
        const auto justification = slider.getProperties()[StyleIDs::justification].toString();
        label->setJustificationType (justification == "left"    ? juce::Justification::centredLeft
                                     : justification == "right" ? juce::Justification::centredRight
                                                                : juce::Justification::centred);
    }

    if (isButtonSlider (slider))
        label->getProperties().set (StyleIDs::fontCategory, FontCategory::smallText);

    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    const auto text = slider.findColour (juce::Slider::textBoxTextColourId, true);
    const auto background = slider.findColour (juce::Slider::textBoxBackgroundColourId, true);
    const auto outline = slider.findColour (juce::Slider::textBoxOutlineColourId, true);
    const auto highlight = slider.findColour (juce::Slider::textBoxHighlightColourId, true);
    const bool isBar = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;

    label->setColour (juce::Label::textColourId, text);
    label->setColour (juce::Label::textWhenEditingColourId, text);
    label->setColour (juce::TextEditor::textColourId, text);
    label->setColour (juce::Label::backgroundColourId, isBar ? Palette::barTextBackground : background);
    label->setColour (juce::Label::backgroundWhenEditingColourId, background);
    label->setColour (juce::Label::outlineColourId, outline);
    label->setColour (juce::TextEditor::outlineColourId, outline);
    label->setColour (juce::TextEditor::focusedOutlineColourId, outline);
    label->setColour (juce::TextEditor::highlightColourId, highlight);
    label->setColour (juce::TextEditor::highlightedTextColourId, highlight.contrasting (0.8f));

    label->setBorderSize (juce::BorderSize<int> (0));
    return label;
}

juce::Slider::SliderLayout PluginLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    if (slider.isRotary() && isButtonSlider (slider))
    {
        juce::Slider::SliderLayout layout;
        layout.sliderBounds = slider.getLocalBounds();
        layout.textBoxBounds = slider.getLocalBounds();
        return layout;
    }

    return vk::pluginCore::LookAndFeel::getSliderLayout (slider);
}

//==============================================================================
void PluginLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    auto colour = isColourSpecified (resizerColourId) ? findColour (resizerColourId) : Palette::unsetResizer;
    colour = (isMouseOver || isMouseDragging) ? colour.brighter (0.2f) : colour.darker (0.3f);

    const auto s = 0.6f * (float) juce::jmin (w, h);
    juce::Path grip;
    grip.addTriangle ((float) w, (float) h, (float) w, (float) h - s, (float) w - s, (float) h);

    g.setColour (colour);
    g.fillPath (grip);
}

void PluginLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    if (border.getLeft() == 0 && border.getTop() == 0 && border.getRight() == 0 && border.getBottom() == 0)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.excludeClipRegion ({ border.getLeft(), border.getTop(), juce::jmax (0, w - border.getLeftAndRight()),
                           juce::jmax (0, h - border.getTopAndBottom()) });
    g.setColour (findColour (juce::PopupMenu::backgroundColourId).contrasting (0.01f));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) w - 1.0f), juce::jmax (0.0f, (float) h - 1.0f), 3.0f,
                            1.0f);
}

void PluginLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    // JUCE's geometry: seven blocks inside a 2-pixel border on the window's background, each
    // block 94 % of its seventh of the width.
    constexpr int totalBlocks = 7;
    constexpr float border = 2.0f, spacing = 0.03f;

    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    const auto litBlocks = juce::roundToInt ((float) totalBlocks * level);
    const auto blockWidth = ((float) width - 2.0f * border) / (float) totalBlocks;
    const auto lit = findColour (juce::TextButton::buttonOnColourId);
    const auto unlit = findColour (juce::ComboBox::backgroundColourId);

    for (int i = 0; i < totalBlocks; ++i)
    {
        g.setColour (i >= litBlocks ? unlit : (i < totalBlocks - 1 ? lit : Palette::meterPeak));
        g.fillRoundedRectangle (border + (float) i * blockWidth + spacing * blockWidth, border, (1.0f - 2.0f * spacing) * blockWidth,
                                (float) height - 2.0f * border, 0.1f * blockWidth);
    }
}
} // namespace vk::nure
