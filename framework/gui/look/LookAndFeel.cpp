/*
 * The framework look-and-feel. Every instance shares one set of faces loaded from embedded font
 * data, and its constructor sets the framework's colours for the change log, drawable buttons and
 * presets bar. Font heights for labels and buttons come from the component's size, its style
 * properties and the kind of parent it sits in (header, slider or tooltip display). It also draws
 * its own scrollbar thumbs, file browser rows, tree disclosure triangles, labels, alert boxes with
 * vector signs, and a 1-pixel text caret.
 */
#include "framework/gui/look/LookAndFeel.h"

#include "FrameworkFontData.h"
#include "framework/SharedInstanceHolder.h"
#include "framework/gui/editor/ChangeLogColourIds.h"
#include "framework/gui/look/EmbeddedFont.h"
#include "framework/gui/look/PluginHeaderComponent.h"
#include "framework/gui/look/StyleIDs.h"
#include "framework/gui/look/TooltipDisplayComponent.h"
#include "framework/gui/presets/PresetsBar.h"

#include <cmath>

namespace vk::pluginCore
{
namespace
{
/** The framework look's own colours, each named for its role: the colour table in the
    constructor hands most of them to their colour ids; the alert box's signs take theirs here. */
namespace Palette
{
const juce::Colour panel { 0xff111111 };              ///< the change-log overlay's panel and the presets bar
const juce::Colour textViewBackground { 0xff0c0c0c }; ///< behind the change log's text
const juce::Colour text { 0xffeeeeee };               ///< the change log's text
const juce::Colour noButtonBackground { 0x00000000 }; ///< drawable buttons paint no background of their own
const juce::Colour warningSign { 0xffff2a00 };        ///< JUCE's warning red, at full strength now that no text lies under it
const juce::Colour infoSign { 0xff00b0b9 };           ///< the information and question signs
} // namespace Palette

// Used by getLabelFont to give a slider's text label a smaller share of its size when the slider
// runs vertically.
bool isVerticalSliderStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
           || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}
} // namespace

//==============================================================================
LookAndFeel::VkFonts::VkFonts()
    : regular (makeEmbeddedFont (FrameworkFontData::BarlowRegular_ttf, (size_t) FrameworkFontData::BarlowRegular_ttfSize)),
      semiBold (makeEmbeddedFont (FrameworkFontData::BarlowSemiBold_ttf, (size_t) FrameworkFontData::BarlowSemiBold_ttfSize)),
      bold (makeEmbeddedFont (FrameworkFontData::BarlowBold_ttf, (size_t) FrameworkFontData::BarlowBold_ttfSize)),
      // No monospaced Barlow is published; a medium monospaced face of the same proportions stands in.
      mono (makeEmbeddedFont (FrameworkFontData::AzeretMonoMedium_ttf, (size_t) FrameworkFontData::AzeretMonoMedium_ttfSize))
{
}

//==============================================================================
LookAndFeel::MyCaretComponent::MyCaretComponent (juce::Component* keyFocusOwner)
    : juce::CaretComponent (keyFocusOwner)
{
}

void LookAndFeel::MyCaretComponent::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    // JUCE's caret restarts its blink and decides whether to show itself; only the width differs.
    juce::CaretComponent::setCaretPosition (characterArea);
    // This runs after the base call so its bounds win, and a negative caretWidth becomes 0.
    setBounds (characterArea.withWidth (juce::jmax (0, caretWidth)));
}

//==============================================================================
LookAndFeel::LookAndFeel()
    : fonts (getSharedFonts()),
      regularFont (fonts->regular),
      semiBoldFont (fonts->semiBold),
      boldFont (fonts->bold),
      monoFont (fonts->mono),
      labelFont (regularFont),
      boldLabelFont (semiBoldFont)
{
    setColour (ChangeLogColourIds::panelColourId, Palette::panel);
    setColour (ChangeLogColourIds::textBackgroundColourId, Palette::textViewBackground);
    setColour (ChangeLogColourIds::textColourId, Palette::text);
    setColour (juce::DrawableButton::backgroundColourId, Palette::noButtonBackground);
    setColour (juce::DrawableButton::backgroundOnColourId, Palette::noButtonBackground);
    setColour (PresetsBar::backgroundColourId, Palette::panel);
}

LookAndFeel::~LookAndFeel() = default;

// Each LookAndFeel receives the same VkFonts, so the embedded faces are built once and held for as
// long as any instance keeps the pointer.
std::shared_ptr<LookAndFeel::VkFonts> LookAndFeel::getSharedFonts()
{
    return SharedInstanceHolder<VkFonts>::getSharedData();
}

// The text is measured at the full height and unsqueezed; when it is too wide, the height shrinks
// in proportion and is truncated. For example, height 20 with text 150 wide in 100 gives 100 / 150
// x 20 = 13.
int LookAndFeel::getFittedFontHeight (juce::Font font, int availableWidth, int height, const juce::String& text)
{
    const auto measured = font.withHeight ((float) height).withHorizontalScale (1.0f);
    const auto textWidth = (int) std::ceil (measured.getStringWidthFloat (text));

    if (textWidth <= availableWidth)
        return height;

    // A negative width (a squeezed layout) fits nothing: no negative heights.
    return (int) ((float) juce::jmax (0, availableWidth) / (float) textWidth * (float) height);
}

//==============================================================================
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                 bool /*isMouseDown*/)
{
    // When the visible range covers the whole limit there is nothing to scroll, so neither thumb
    // nor track is drawn.
    if (bar.getCurrentRange() == bar.getRangeLimit())
        return;

    // The thumb spans the full thickness of the bar and runs along the scrolling axis.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);

    const auto colour = bar.findColour (juce::ScrollBar::thumbColourId);
    g.setColour (isMouseOver ? colour.brighter (0.25f) : colour); // each channel 255 - (255 - c) x 0.8
    // Inset by 1 pixel on each side, with 4-pixel corners.
    g.fillRoundedRectangle (thumb.reduced (1).toFloat(), 4.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // Header buttons size their text from height alone: 80%, at least 8; a 30-high button gets 24
    // and an 8-high one gets 8 instead of 6.4.
    if (button.findParentComponentOfClass<PluginHeaderComponent>() != nullptr)
        return labelFont.withHeight (juce::jmax (0.8f * (float) buttonHeight, 8.0f));

    const auto fitted = getFittedFontHeight (labelFont, button.getWidth(), buttonHeight, button.getButtonText());
    // The smaller of 90% of the width-fitted height and 70% of the button height: a 100 x 30
    // button whose text measures 150 at height 30 fits at 20, so it gets min (18, 21) = 18.
    return labelFont.withHeight (juce::jmin (0.9f * (float) fitted, 0.7f * (float) buttonHeight));
}

juce::CaretComponent* LookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    auto* caret = new MyCaretComponent (keyFocusOwner);
    // Every caret this look creates is 1 pixel wide.
    caret->caretWidth = 1;
    return caret;
}

void LookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& /*file*/,
                                      const juce::String& filename, juce::Image* icon,
                                      const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                      bool isDirectory, bool isItemSelected, int /*itemIndex*/,
                                      juce::DirectoryContentsDisplayComponent& display)
{
    auto* displayComponent = dynamic_cast<juce::Component*> (&display);

    // When the display is not a Component, colours come from this look-and-feel instead.
    auto colourFor = [&] (int colourId) { return displayComponent != nullptr ? displayComponent->findColour (colourId) : findColour (colourId); };

    g.fillAll (colourFor (juce::TreeView::backgroundColourId));

    if (isItemSelected)
    {
        // The highlight fills the clip bounds rather than the row size, rounded by a quarter of
        // that height.
        const auto clip = g.getClipBounds().toFloat();
        g.setColour (colourFor (juce::DirectoryContentsDisplayComponent::highlightColourId));
        g.fillRoundedRectangle (clip, 0.25f * clip.getHeight());
    }

    // Icons are suppressed only when the display component sets StyleIDs::noFolderIcon; with no
    // display component the icon is drawn.
    const bool noIcon = displayComponent != nullptr && (bool) displayComponent->getProperties()[StyleIDs::noFolderIcon];
    // The text starts half a row height in without an icon and 1.5 heights in with one; a 22-high
    // row gives 11 or 33.
    auto textX = juce::roundToInt (0.5f * (float) height);

    if (! noIcon && icon != nullptr)
    {
        textX = juce::roundToInt (1.5f * (float) height);

        // The icon fits the box from 2 pixels in to 2 pixels short of the text; it is only ever
        // shrunk, never enlarged.
        if (icon->isValid())
            g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4,
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    }

    const auto textColour = colourFor (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                                      : juce::DirectoryContentsDisplayComponent::textColourId);
    g.setColour (textColour);
    g.setFont (labelFont.withHeight (0.7f * (float) height));

    // Size and date columns appear only for files in rows wider than 450; folders and narrow rows
    // give the whole width to the name.
    if (width > 450 && ! isDirectory)
    {
        // For a 500-wide row the name ends at 350, the size fills 350 to 392 and the date fills
        // 400 to 492, each leaving an 8-pixel gap.
        const auto sizeX = juce::roundToInt (0.7f * (float) width);
        const auto dateX = juce::roundToInt (0.8f * (float) width);

        g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);

        // Size and date are secondary: the row's own text colour, dimmed. (A fixed dark grey
        // all but vanished on the dark rows of a dark look.)
        g.setFont (labelFont.withHeight (0.5f * (float) height));
        g.setColour (textColour.withMultipliedAlpha (0.6f));
        g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
        g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
    }
    else
    {
        g.drawFittedText (filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1);
    }
}

void LookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                            juce::Colour backgroundColour, bool isOpen, bool isMouseOver)
{
    juce::Path triangle;
    // Both triangles are drawn in a unit square and scaled into the box afterwards.
    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f); // pointing down
    else
        triangle.addTriangle (0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f); // pointing right

    // The box is the middle third of the area's height, starting 2 pixels in; proportional fitting
    // makes a 12 x 12 area's down triangle 8 x 4 and its right triangle 2 x 4, centred.
    const juce::Rectangle<float> box (area.getX() + 2.0f, area.getY() + area.getHeight() / 3.0f,
                                      juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight() / 3.0f));

    // The triangle contrasts with the row background and grows stronger under the mouse (50%
    // opacity rather than 30%).
    g.setColour (backgroundColour.contrasting().withAlpha (isMouseOver ? 0.5f : 0.3f));
    g.fillPath (triangle, triangle.getTransformToScaleToFit (box, true, juce::Justification::centred));
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    // The font keeps whatever height labelFont has; menus do not rescale it.
    return labelFont;
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto bounds = label.getLocalBounds();
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While editing, the label's editor shows the text, so only the outline is drawn, and only
    // when the label is enabled.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
        {
            g.setColour (label.findColour (juce::Label::outlineColourId));
            g.drawRect (bounds);
        }
        return;
    }

    // Disabled labels draw their text and outline at 40% opacity.
    const auto alpha = label.isEnabled() ? 1.0f : 0.4f;
    const auto font = getLabelFont (label);
    // getLabelBorderSize returns zero here, so the text area is the whole label.
    const auto textArea = getLabelBorderSize (label).subtractedFrom (bounds);

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    // A label of no height has a font of no height: no division by zero for the line count.
    const auto maxLines = font.getHeight() > 0.0f ? juce::jmax (2, (int) ((float) textArea.getHeight() / font.getHeight())) : 2;

    // Never squeezed sideways: long text shrinks or ends in an ellipsis instead.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maxLines, 1.0f);

    // The outline is drawn after the text, so it stays on top.
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (bounds);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    const auto& props = label.getProperties();
    // The StyleIDs::bold property switches to the semibold face.
    const auto base = (bool) props[StyleIDs::bold] ? boldLabelFont : labelFont;
    const auto height = (float) label.getHeight();

    // A positive fontScale overrides every rule below: a 20-high label with 0.5 gets 10. The
    // default here is 0, so an absent property falls through to those rules.
    if (const double fontScale = props.getWithDefault (StyleIDs::fontScale, 0.0); fontScale > 0.0)
        return base.withHeight (height * (float) fontScale);

    // A label inside a slider (its text box) measures its width instead when StyleIDs::vertical is
    // set, taking 60% of that for vertical slider styles and 90% otherwise.
    if (auto* slider = label.findParentComponentOfClass<juce::Slider>())
    {
        const auto size = (bool) props[StyleIDs::vertical] ? (float) label.getWidth() : height;
        return base.withHeight (size * (isVerticalSliderStyle (slider->getSliderStyle()) ? 0.6f : 0.9f));
    }

    // Labels in a tooltip display take 60% of their height; any other label takes 80%.
    if (label.findParentComponentOfClass<TooltipDisplayComponent>() != nullptr)
        return base.withHeight (height * 0.6f);

    return base.withHeight (height * 0.8f);
}

juce::BorderSize<int> LookAndFeel::getLabelBorderSize (juce::Label&)
{
    return juce::BorderSize<int> (0);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                juce::TextLayout& textLayout)
{
    // JUCE's AlertWindow lays its text out right of an 80-pixel column it keeps for the icon
    // (only when there is one), the text's top 30 pixels down; the box ends in its buttons.
    constexpr int iconColumn = 80, textTop = 30, iconSide = 48;
    constexpr float cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2-pixel stroke straddles the edge; after the inset fill covers its inner half, the outer
    // pixel is left as the visible border.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    // Clipping to the inset bounds keeps the fill, the sign and the text inside the border.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    // Stays 0 when there is no icon, so the text starts at the left edge.
    auto iconSpace = 0;

    if (const auto type = alert.getAlertType(); type != juce::MessageBoxIconType::NoIcon)
    {
        // As large as fits the column and the height above the buttons, centred in the column
        // and level with the text's top.
        const auto side = (float) juce::jlimit (16, iconSide, bounds.getHeight() - textTop - getAlertWindowButtonHeight() - 10);
        // Centred in the 80-pixel column: a 48-pixel sign sits 16 pixels in.
        const juce::Rectangle<float> area ((float) bounds.getX() + ((float) iconColumn - side) * 0.5f, (float) textTop, side, side);

        juce::Path icon;
        juce::Colour colour;
        char character;

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            // The triangle's corners are rounded by 8% of its side.
            icon = icon.createPathWithRoundedCorners (side * 0.08f);
            colour = Palette::warningSign;
            character = '!';
        }
        else
        {
            icon.addEllipse (area);
            colour = Palette::infoSign;
            // Every type other than warning and info falls back to the question mark.
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        }

        // The sign is cut out of the shape; for the triangle it sits in its wider, lower part.
        const auto signArea = type == juce::MessageBoxIconType::WarningIcon ? area.withTrimmedTop (side * 0.25f) : area;
        juce::GlyphArrangement sign;
        // The glyph is bold at 75% of the sign area's height, centred on a single line.
        sign.addFittedText (juce::Font (signArea.getHeight() * 0.75f, juce::Font::bold), juce::String::charToString ((juce::juce_wchar) character),
                            signArea.getX(), signArea.getY(), signArea.getWidth(), signArea.getHeight(), juce::Justification::centred, 1);
        // The glyph outline is appended to the shape's path, and the even-odd rule turns it into a
        // hole where the two overlap.
        sign.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);
        // The text is shifted right by the icon column only when a sign was drawn.
        iconSpace = iconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts level with the sign, and its height stops short of the button row plus 20
    // pixels.
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpace, textTop, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}
} // namespace vk::pluginCore
