/*
 * Turns sizes drawn on fixed design canvases into pixels. Scalar helpers find the nearest
 * enclosing editor and scale a design value by its width or height (or by its diagonal, for menu
 * items), returning the value unchanged outside any editor. Rectangle helpers place a design
 * rectangle on a reference component's grid and express it in the child's parent coordinates. Font
 * heights come from a component's style properties, scaled like any other width-based value. The
 * button helper builds drawable images from two outlines in four colours.
 */
#include "framework/gui/look/DesignScale.h"

#include "framework/gui/look/StyleIDs.h"

#include <cmath>

namespace vk::pluginCore
{
namespace
{
// Single-precision factors, applied in this order: value x factor x actual size.
constexpr float inverseEditorWidth = 1.0f / (float) DesignScale::editorDesignWidth;
constexpr float inversePanelWidth = 1.0f / (float) DesignScale::panelDesignWidth;
// Both design canvases are 1000 high, so one vertical factor serves the editor and the panel
// grids.
constexpr float inverseDesignHeight = 0.001f;

// The horizontal values scale by the grid width and the vertical ones by the design height, each
// against the reference's size; for example, (201, 500, 201, 100) on the 402-wide grid of an 804 x
// 2000 reference becomes (402, 1000, 402, 200).
juce::Rectangle<int> boundsOnGrid (const juce::Component& child, const juce::Component& reference,
                                   juce::Rectangle<int> designRect, float inverseGridWidth)
{
    auto* parent = child.getParentComponent();

    // The result is in the parent's coordinates, so a child without a parent has nothing to map
    // into.
    if (parent == nullptr)
        return {};

    const auto refWidth = (float) reference.getWidth();
    const auto refHeight = (float) reference.getHeight();
    juce::Rectangle<float> area ((float) designRect.getX() * inverseGridWidth * refWidth,
                                 (float) designRect.getY() * inverseDesignHeight * refHeight,
                                 (float) designRect.getWidth() * inverseGridWidth * refWidth,
                                 (float) designRect.getHeight() * inverseDesignHeight * refHeight);

    // When the reference is not the parent itself, the area is converted from the reference's
    // coordinate space into the parent's.
    if (parent != &reference)
        area = parent->getLocalArea (&reference, area);

    // Flooring the origin and rounding the size: an area of (10.6, 3.2, 20.4, 7.4) becomes (10, 3,
    // 20, 7).
    return { (int) std::floor (area.getX()), (int) std::floor (area.getY()), juce::roundToInt (area.getWidth()),
             juce::roundToInt (area.getHeight()) };
}
} // namespace

const juce::AudioProcessorEditor* findEnclosingEditor (const juce::Component& c)
{
    // The search starts at the parent, so a component that is itself an editor is not returned.
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* editor = dynamic_cast<const juce::AudioProcessorEditor*> (p))
            return editor;

    return nullptr;
}

float scaleForEditorWidth (const juce::Component& c, float designValue)
{
    // For example, a design value of 36 in an editor 909 wide gives 36 / 1818 x 909 = 18.
    if (auto* editor = findEnclosingEditor (c))
        return designValue * inverseEditorWidth * (float) editor->getWidth();

    return designValue;
}

float scaleForEditorSize (const juce::Component& c, float designValue, bool horizontal)
{
    if (horizontal)
        return scaleForEditorWidth (c, designValue);

    // For example, a design value of 100 in an editor 500 high gives 100 x 0.001 x 500 = 50.
    if (auto* editor = findEnclosingEditor (c))
        return designValue * inverseDesignHeight * (float) editor->getHeight();

    return designValue;
}

float getScaledFontHeight (const juce::Component& c)
{
    const auto& props = c.getProperties();
    const int category = props.getWithDefault (StyleIDs::fontCategory, FontCategory::standard);
    const double fontScale = props.getWithDefault (StyleIDs::fontScale, 1.0);

    float base = 36.0f;
    switch (category)
    {
        case FontCategory::title: base = 55.0f; break;
        case FontCategory::sectionHeader: base = 40.0f; break;
        case FontCategory::standard:
        case FontCategory::fieldLabel: base = 33.0f; break;
        case FontCategory::smallText: base = 25.0f; break;
        default: break;
    }

    // The style scale multiplies after editor scaling: a standard label (33) in a 909-wide editor
    // with fontScale 1.5 gets 16.5 x 1.5 = 24.75.
    return scaleForEditorWidth (c, base) * (float) fontScale;
}

float getScaledMenuItemHeight (const juce::Component& c)
{
    if (auto* editor = findEnclosingEditor (c))
    {
        const auto w = (float) editor->getWidth();
        const auto h = (float) editor->getHeight();
        // Scaling by the diagonal lets the height follow both dimensions; at half size (909 x 500)
        // the diagonal halves, so items are 23 high.
        const auto designDiagonal = std::sqrt ((float) DesignScale::editorDesignWidth * (float) DesignScale::editorDesignWidth
                                               + (float) DesignScale::editorDesignHeight * (float) DesignScale::editorDesignHeight);
        return DesignScale::designMenuItemHeight * std::sqrt (w * w + h * h) / designDiagonal;
    }

    return DesignScale::designMenuItemHeight;
}

juce::Rectangle<int> getBoundsInDesignUnits (const juce::Component& child, const juce::Component& reference,
                                             juce::Rectangle<int> designRect)
{
    return boundsOnGrid (child, reference, designRect, inversePanelWidth);
}

void setBoundsInDesignUnits (juce::Component& child, const juce::Component& reference, juce::Rectangle<int> designRect)
{
    child.setBounds (getBoundsInDesignUnits (child, reference, designRect));
}

juce::Rectangle<int> getBoundsInEditorDesignUnits (const juce::Component& child, const juce::Component& reference,
                                                   juce::Rectangle<int> designRect)
{
    // This differs from the panel version only in the horizontal grid, 1818 wide instead of 402.
    return boundsOnGrid (child, reference, designRect, inverseEditorWidth);
}

void setBoundsInEditorDesignUnits (juce::Component& child, const juce::Component& reference,
                                   juce::Rectangle<int> designRect)
{
    child.setBounds (getBoundsInEditorDesignUnits (child, reference, designRect));
}

void setButtonPathImages (juce::DrawableButton& button, const juce::Path& offPath, juce::Colour offColour,
                          const juce::Path& onPath, juce::Colour onColour, juce::Colour offOverColour,
                          juce::Colour onOverColour)
{
    auto makeDrawable = [] (const juce::Path& path, juce::Colour colour) {
        juce::DrawablePath d;
        d.setPath (path);
        d.setFill (colour);
        return d;
    };

    const auto normal = makeDrawable (offPath, offColour);
    const auto over = makeDrawable (offPath, offOverColour);
    const auto overOn = makeDrawable (onPath, onOverColour);
    const auto normalOn = makeDrawable (onPath, onColour);

    // A button that toggles at mouse-down already holds its new state while pressed, so its down
    // image is the plain off look; one that toggles on release previews the on look while held.
    const bool flipsAtPress = button.getTriggeredOnMouseDown() && button.getClickingTogglesState();
    const juce::Drawable& down = flipsAtPress ? normal : normalOn;

    button.setImages (&normal, &over, &down, nullptr, &normalOn, &overOn, nullptr, nullptr);
}
} // namespace vk::pluginCore
