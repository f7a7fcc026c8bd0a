/*
 * Checks the framework's LookAndFeel in two ways: by drawing with it into offscreen images and
 * reading the pixels back, and by asking it directly for colours, fonts, carets and layout values.
 * Helpers render a drawing callback into a transparent ARGB image, scan alpha, and print colours
 * as hex so that failures show readable values. Where a test attaches the look to a JUCE component
 * so that drawing can read the component's state, it detaches it again afterwards. The sharing
 * tests instead go through DefaultPluginLookAndFeel, whose shared instance is JUCE's default only
 * while someone holds it.
 */
#include "framework/gui/look/LookAndFeel.h"
#include "framework/gui/editor/ChangeLogColourIds.h"
#include "framework/gui/look/DefaultPluginLookAndFeel.h"
#include "framework/gui/look/PluginHeaderComponent.h"
#include "framework/gui/look/TooltipDisplayComponent.h"
#include "framework/gui/presets/PresetsBar.h"
#include "tests/support/TestEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using vk::pluginCore::DefaultPluginLookAndFeel;
using vk::pluginCore::LookAndFeel;

namespace
{
// Starts from a fully cleared image, so any pixel whose alpha is above zero was put there by draw.
juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// True only if every pixel has alpha 0. An image of zero size counts as transparent.
bool isTransparentEverywhere (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Returns the highest alpha in area, with getBottom and getRight exclusive. An empty area gives 0.
// The area must lie inside the image.
int maxAlphaIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());
    return result;
}

// Formats all four channels as "0x" plus eight hex digits, so comparing these strings also
// compares alpha, and a failed EXPECT_EQ prints both colours legibly.
juce::String argb (juce::Colour c)
{
    return "0x" + c.toDisplayString (true);
}
} // namespace

//==============================================================================
TEST (FrameworkLookAndFeel, ColourTableOnTopOfTheDarkScheme)
{
    // Each entry must be set explicitly on the look and must read back exactly. The two
    // DrawableButton backgrounds are fully transparent, and because alpha is compared they must
    // also be black in their colour channels.
    LookAndFeel lf;

    struct Entry
    {
        int id;
        juce::uint32 argb;
    };
    // Pairs each colour id with the ARGB value the look must give it.
    const Entry table[] = {
        { vk::pluginCore::ChangeLogColourIds::panelColourId, 0xff111111 },
        { vk::pluginCore::ChangeLogColourIds::textBackgroundColourId, 0xff0c0c0c },
        { vk::pluginCore::ChangeLogColourIds::textColourId, 0xffeeeeee },
        { juce::DrawableButton::backgroundColourId, 0x00000000 },
        { juce::DrawableButton::backgroundOnColourId, 0x00000000 },
        { vk::pluginCore::PresetsBar::backgroundColourId, 0xff111111 },
    };

    for (const auto& e : table)
    {
        EXPECT_TRUE (lf.isColourSpecified (e.id)) << std::hex << e.id;
        EXPECT_EQ (argb (lf.findColour (e.id)), argb (juce::Colour (e.argb))) << std::hex << e.id;
    }

    // Everything else stays JUCE's dark scheme.
    juce::LookAndFeel_V4 dark;
    // A sample of ids the look leaves alone must match a plain LookAndFeel_V4, which starts on
    // JUCE's dark scheme.
    for (const auto id : { (int) juce::ResizableWindow::backgroundColourId, (int) juce::TextButton::buttonColourId,
                           (int) juce::ScrollBar::thumbColourId, (int) juce::PopupMenu::backgroundColourId,
                           (int) juce::Label::textColourId })
        EXPECT_EQ (argb (lf.findColour (id)), argb (dark.findColour (id))) << std::hex << id;
}

TEST (FrameworkLookAndFeel, FacesComeFromEmbeddedData)
{
    // For every face the test checks the family, the style and a default height of 14. The two
    // label fonts use the same faces as regular and semi-bold.
    LookAndFeel lf;

    struct Face
    {
        // Held by reference, so the test reads the look's own font members.
        const juce::Font& font;
        const char* family;
        const char* style;
    };
    const Face faces[] = {
        { lf.regularFont, "Barlow", "Regular" },
        { lf.semiBoldFont, "Barlow", "SemiBold" },
        { lf.boldFont, "Barlow", "Bold" },
        { lf.monoFont, "Azeret Mono", "Medium" },
        { lf.labelFont, "Barlow", "Regular" },
        { lf.boldLabelFont, "Barlow", "SemiBold" },
    };

    for (const auto& f : faces)
    {
        EXPECT_EQ (f.font.getTypefaceName(), juce::String (f.family));
        EXPECT_EQ (f.font.getTypefaceStyle(), juce::String (f.style));
        EXPECT_FLOAT_EQ (f.font.getHeight(), 14.0f);
    }

    // Copies share the loaded face; nothing is looked up by name.
    EXPECT_EQ (lf.labelFont.getTypefacePtr(), lf.fonts->regular.getTypefacePtr());
    EXPECT_EQ (lf.boldLabelFont.getTypefacePtr(), lf.fonts->semiBold.getTypefacePtr());
    // The popup menu font is built on the same regular face and also has height 14.
    EXPECT_EQ (lf.getPopupMenuFont().getTypefacePtr(), lf.fonts->regular.getTypefacePtr());
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);
}

// Editors that hold DefaultPluginLookAndFeel::getDefaultLookAndFeel share one instance through
// shared_ptr. Weak pointers watch both that instance and its fonts, so the test can see when they
// are freed: after the second of two editors goes, not after the first.
TEST (FrameworkLookAndFeel, FontsAndDefaultLookAreSharedByEditorsAndFreedWithTheLast)
{
    struct EditorWithLook : vk::test::BareEditor
    {
        std::shared_ptr<DefaultPluginLookAndFeel> look = DefaultPluginLookAndFeel::getDefaultLookAndFeel();
    };

    std::weak_ptr<DefaultPluginLookAndFeel> defaultWatch;
    std::weak_ptr<LookAndFeel::VkFonts> fontsWatch;

    {
        auto first = std::make_unique<EditorWithLook>();
        auto second = std::make_unique<EditorWithLook>();

        // Both editors hold the same pointer. JUCE's default, and each editor's own look, are the
        // lookAndFeel member inside it.
        EXPECT_EQ (first->look, second->look) << "a second editor builds no second default look";
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->look->lookAndFeel);
        EXPECT_EQ (&first->getLookAndFeel(), &first->look->lookAndFeel);

        defaultWatch = first->look;
        fontsWatch = first->look->lookAndFeel.fonts;

        LookAndFeel another; // e.g. a plug-in's own look: no second font load
        // A separately built LookAndFeel points at the same fonts object as the default look, so
        // the faces are loaded once per process while anyone holds them.
        EXPECT_EQ (another.fonts, first->look->lookAndFeel.fonts);
        EXPECT_EQ (another.labelFont.getTypefacePtr(), first->look->lookAndFeel.labelFont.getTypefacePtr());

        first.reset(); // closing one of two editors frees nothing
        EXPECT_FALSE (defaultWatch.expired());
        EXPECT_FALSE (fontsWatch.expired());
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->look->lookAndFeel);
    }

    // Leaving the block destroys second, the last holder, so the default look and the fonts it
    // loaded are both freed.
    EXPECT_TRUE (defaultWatch.expired());
    EXPECT_TRUE (fontsWatch.expired());
    // JUCE's default has been reset, so the cast to the framework's LookAndFeel gives null instead
    // of pointing at the freed object.
    EXPECT_EQ (dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "JUCE's default is reset when the last editor goes";

    // The next editor loads everything afresh.
    auto again = DefaultPluginLookAndFeel::getDefaultLookAndFeel();
    // Asking again builds a new instance and installs it as JUCE's default.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &again->lookAndFeel);
}

// Here onTop was installed over the default look. Letting the last holder go still resets JUCE's
// default, so the default no longer points at onTop, a local that would otherwise be left
// installed.
TEST (FrameworkLookAndFeel, RemovingTheDefaultResetsWhateverIsInstalled)
{
    auto holder = DefaultPluginLookAndFeel::getDefaultLookAndFeel();
    juce::LookAndFeel_V4 onTop;
    juce::LookAndFeel::setDefaultLookAndFeel (&onTop);

    holder.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &onTop);
}

//==============================================================================
TEST (FrameworkLookAndFeel, ScrollBarDrawsOnlyAThumbAndNothingWhenAllIsVisible)
{
    // drawScrollbar is given thumb start 50 and thumb size 100 along a 200-pixel length, so the
    // thumb covers 50 to 150. The bar's own current range decides whether anything is drawn at
    // all.
    LookAndFeel lf;
    const juce::Colour thumb (0xff406080);

    struct Case
    {
        bool vertical;
        bool hovered;
        juce::uint32 expected;
    };
    // Traced for a hovered case: red 0x40 = 64 gives 255 - 191 x 0.8 = 102.2, stored as 0x66.
    // Green 0x60 gives 127.8, stored as 0x7f, and blue 0x80 gives 153.4, stored as 0x99.
    const Case cases[] = {
        { true, false, 0xff406080 },
        { true, true, 0xff667f99 }, // each channel 255 - (255 - c) x 0.8
        { false, false, 0xff406080 },
        { false, true, 0xff667f99 },
    };

    for (const auto& c : cases)
    {
        juce::ScrollBar bar (c.vertical);
        bar.setColour (juce::ScrollBar::thumbColourId, thumb);
        bar.setRangeLimits (0.0, 100.0);

        // Length 200 and thickness 12, swapped between the vertical and horizontal cases.
        const int w = c.vertical ? 12 : 200, h = c.vertical ? 200 : 12;
        auto draw = [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, w, h, c.vertical, 50, 100, c.hovered, true); };

        bar.setCurrentRange (0.0, 100.0);
        // When the current range spans the whole range limits the thumb would fill the bar, so
        // nothing is drawn, not even a track.
        EXPECT_TRUE (isTransparentEverywhere (render (w, h, draw))) << "full range: no track, no thumb";

        bar.setCurrentRange (25.0, 50.0);
        const auto image = render (w, h, draw);
        // Maps a position along the bar and a position across its 12-pixel thickness onto image x
        // and y, so one set of checks covers both orientations.
        auto at = [&] (int along, int across) { return c.vertical ? image.getPixelAt (across, along) : image.getPixelAt (along, across); };

        // (100, 6) lies in the middle of the thumb. (20, 6) and (180, 6) lie outside it, where a
        // track would be. (50, 6) and (100, 0) lie on the thumb's outer edge, which the one-pixel
        // shrink leaves empty.
        EXPECT_EQ (argb (at (100, 6)), argb (juce::Colour (c.expected))) << "vertical " << c.vertical;
        EXPECT_EQ (at (20, 6).getAlpha(), 0) << "no track";
        EXPECT_EQ (at (180, 6).getAlpha(), 0) << "no track";
        EXPECT_EQ (at (50, 6).getAlpha(), 0) << "thumb shrunk by one pixel";
        EXPECT_EQ (at (100, 0).getAlpha(), 0) << "thumb shrunk by one pixel";
    }
}

//==============================================================================
TEST (FrameworkLookAndFeel, CaretIsOnePixelWideAndKeepsJucesShowingRule)
{
    LookAndFeel lf;
    // A null owner means the caret has no owner to wait for before showing.
    std::unique_ptr<juce::CaretComponent> caret (lf.createCaretComponent (nullptr));

    // The look must return its own MyCaretComponent. Its caretWidth replaces the width of the
    // rectangle passed to setCaretPosition and keeps x, y and height, so a request 7 wide comes
    // out 1 wide.
    auto* mine = dynamic_cast<LookAndFeel::MyCaretComponent*> (caret.get());
    ASSERT_NE (mine, nullptr);
    EXPECT_EQ (mine->caretWidth, 1);

    // JUCE's caret places itself and decides whether to show: without an owner to wait for it
    // shows at once.
    ASSERT_FALSE (caret->isVisible());
    caret->setCaretPosition ({ 10, 5, 7, 20 });
    EXPECT_EQ (caret->getBounds(), juce::Rectangle<int> (10, 5, 1, 20));
    EXPECT_TRUE (caret->isVisible());

    // An owner without the keyboard focus keeps it hidden, wherever it is placed.
    juce::Component owner;
    // This owner has no keyboard focus, so the caret stays hidden even after setVisible (true),
    // while its bounds still follow the position given.
    std::unique_ptr<juce::CaretComponent> owned (lf.createCaretComponent (&owner));
    owned->setVisible (true);
    owned->setCaretPosition ({ 3, 4, 7, 20 });
    EXPECT_FALSE (owned->isVisible());
    EXPECT_EQ (owned->getBounds(), juce::Rectangle<int> (3, 4, 1, 20));

    // With caretWidth set to 0, the same request gives a caret 0 wide.
    mine->caretWidth = 0;
    caret->setCaretPosition ({ 3, 4, 7, 20 });
    EXPECT_EQ (caret->getBounds(), juce::Rectangle<int> (3, 4, 0, 20));
}

TEST (FrameworkLookAndFeel, TextEditorsGetTheThinCaret)
{
    // The editor makes its caret after it is given the look. The check then finds that caret among
    // its descendants and expects the thin caret type.
    LookAndFeel lf;
    juce::TextEditor editor;
    editor.setBounds (0, 0, 200, 30);
    editor.setLookAndFeel (&lf);
    editor.setText ("abc");

    // Walks the children depth-first and returns the first CaretComponent found, or null if there
    // is none.
    std::function<juce::CaretComponent*(juce::Component&)> findCaret = [&] (juce::Component& c) -> juce::CaretComponent* {
        for (auto* child : c.getChildren())
        {
            if (auto* caret = dynamic_cast<juce::CaretComponent*> (child))
                return caret;
            if (auto* found = findCaret (*child))
                return found;
        }
        return nullptr;
    };

    auto* caret = findCaret (editor);
    ASSERT_NE (caret, nullptr);
    EXPECT_NE (dynamic_cast<LookAndFeel::MyCaretComponent*> (caret), nullptr);
    EXPECT_EQ (caret->getWidth(), 1);
    EXPECT_GT (caret->getHeight(), 0);

    editor.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (FrameworkLookAndFeel, DisabledLabelDrawsTextAndOutlineAtFortyPercent)
{
    // With a transparent background the only ink is the red outline and the white text. Enabled,
    // both draw at full alpha; disabled, both draw at 0.4 x 255 = 102.
    LookAndFeel lf;

    for (const bool enabled : { true, false })
    {
        juce::Label label ({}, "Hello");
        label.setLookAndFeel (&lf);
        label.setBounds (0, 0, 120, 30);
        label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setColour (juce::Label::outlineColourId, juce::Colours::red);
        label.setEnabled (enabled);

        const auto image = render (120, 30, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
        // 102 is 255 x 0.4.
        const int expectedAlpha = enabled ? 255 : 102;

        // (0, 15) sits on the outline's left edge. Its red channel shows the outline colour was
        // used.
        const auto outline = image.getPixelAt (0, 15);
        EXPECT_EQ (outline.getAlpha(), expectedAlpha) << "enabled " << enabled;
        EXPECT_EQ (outline.getRed(), 255);
        // The text is tested by the highest alpha within a 2-pixel inset, allowing 1 for
        // antialiasing.
        EXPECT_NEAR (maxAlphaIn (image, { 2, 2, 116, 26 }), expectedAlpha, 1) << "text, enabled " << enabled;

        label.setLookAndFeel (nullptr);
    }
}

TEST (FrameworkLookAndFeel, LabelBeingEditedDrawsBackgroundAndOnlyAnOutlineWhenEnabled)
{
    // While the label's editor is showing, the look fills the label with its background and draws
    // no text. The left edge shows the red outline only when the label is enabled; otherwise it
    // shows background as well.
    LookAndFeel lf;
    const juce::Colour background (0xff000080);

    for (const bool enabled : { true, false })
    {
        juce::Label label ({}, "Hello");
        label.setLookAndFeel (&lf);
        label.setBounds (0, 0, 120, 30);
        label.setColour (juce::Label::backgroundColourId, background);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setColour (juce::Label::outlineColourId, juce::Colours::red);
        label.setEditable (true);
        label.showEditor();
        ASSERT_TRUE (label.isBeingEdited());
        label.setEnabled (enabled);

        const auto image = render (120, 30, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });

        EXPECT_EQ (argb (image.getPixelAt (0, 15)), argb (enabled ? juce::Colours::red : background));
        // Every pixel inside the one-pixel frame must be exactly the background colour, so any
        // text would fail here.
        for (int y = 1; y < 29; ++y)
            for (int x = 1; x < 119; ++x)
                ASSERT_EQ (argb (image.getPixelAt (x, y)), argb (background)) << x << ", " << y << " enabled " << enabled;

        // Passing true discards the edit, so the label is left unchanged for the next turn of the
        // loop.
        label.hideEditor (true);
        label.setLookAndFeel (nullptr);
    }
}

//==============================================================================
TEST (FrameworkLookAndFeel, FittedFontHeightIsOneProportionalStep)
{
    // getFittedFontHeight returns height unchanged when the text fits or is empty, and 0 when the
    // width is not positive. Otherwise it scales height by availableWidth over the text's width at
    // that height and truncates. Example: for text 151 wide, half is 75, and 75 / 151 x 20 = 9.93,
    // which truncates to 9; for text 150 wide it is exactly 10.
    LookAndFeel lf;
    const juce::String text ("Proceed to download page");
    const int height = 20;
    // Measured with the label face at 20, the same height passed as the limit, so textWidth is the
    // width at which the full height just fits.
    const auto textWidth = (int) std::ceil (lf.labelFont.withHeight (20.0f).getStringWidthFloat (text));
    ASSERT_GT (textWidth, 20);

    struct Case
    {
        const char* what;
        juce::String text;
        int availableWidth;
        int expected;
    };
    // The quarter case repeats the scaling formula in floats, so whatever value textWidth has, the
    // expected height is worked out the same way.
    const Case cases[] = {
        { "fits exactly", text, textWidth, height },
        { "fits with room", text, textWidth + 100, height },
        { "empty text", {}, 0, height },
        { "half the width: half the height, truncated", text, textWidth / 2, textWidth % 2 == 0 ? 10 : 9 },
        { "a quarter, truncated", text, textWidth / 4, (int) ((float) (textWidth / 4) / (float) textWidth * 20.0f) },
        { "no width", text, 0, 0 },
        { "negative width", text, -10, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LookAndFeel::getFittedFontHeight (lf.labelFont, c.availableWidth, height, c.text), c.expected) << c.what;

    // The font's own height and squeeze play no part.
    EXPECT_EQ (LookAndFeel::getFittedFontHeight (lf.labelFont.withHeight (90.0f).withHorizontalScale (0.3f), textWidth / 2,
                                                 height, text),
               textWidth % 2 == 0 ? 10 : 9);
}

TEST (FrameworkLookAndFeel, TextButtonFontInAndOutsideAHeader)
{
    // getTextButtonFont picks the height by context. Inside a PluginHeaderComponent it is 0.8 x
    // the height, but never below 8, so a height of 5 gives 4, which becomes 8. Elsewhere it is
    // 0.7 x the height when the text fits, and otherwise 0.9 x the fitted height.
    LookAndFeel lf;
    // The text's width at 30, the height used by the last two cases, so wide + 10 fits and wide /
    // 2 does not.
    const auto wide = (int) std::ceil (lf.labelFont.withHeight (30.0f).getStringWidthFloat ("Proceed"));

    struct Case
    {
        const char* what;
        bool inHeader;
        int width, height;
        float expected;
    };
    const Case cases[] = {
        { "header: 0.8 x height", true, 40, 30, 24.0f },
        { "header: never below 8", true, 40, 5, 8.0f },
        { "fits: 0.7 x height", false, wide + 10, 30, 21.0f },
        { "too narrow: 0.9 x fitted", false, wide / 2, 30, 0.9f * (float) LookAndFeel::getFittedFontHeight (lf.labelFont, wide / 2, 30, "Proceed") },
    };

    for (const auto& c : cases)
    {
        vk::pluginCore::PluginHeaderComponent header;
        juce::Component plain;
        juce::TextButton button ("Proceed");
        (c.inHeader ? static_cast<juce::Component&> (header) : plain).addAndMakeVisible (button);
        button.setSize (c.width, c.height);

        const auto font = lf.getTextButtonFont (button, c.height);
        EXPECT_NEAR (font.getHeight(), c.expected, 1.0e-4f) << c.what;
        // In every case the face is the label font's own.
        EXPECT_EQ (font.getTypefacePtr(), lf.labelFont.getTypefacePtr()) << c.what;
    }
}

TEST (FrameworkLookAndFeel, LabelFontFollowsScaleSliderAndTooltipRules)
{
    // getLabelFont starts from 0.8 x the label's height, which gives 16 for 20. A positive
    // fontScale property replaces that factor before anything else is looked at. Otherwise the
    // nearest slider ancestor sets the factor: 0.9 for horizontal and rotary styles, 0.6 for
    // vertical ones. The vertical property makes the slider's factor apply to the width of 40,
    // giving 36 or 24. A tooltip strip gives 0.6 only when no slider is nearer.
    LookAndFeel lf;
    using S = juce::Slider;

    struct Case
    {
        const char* what;
        juce::var fontScale;
        bool vertical;
        std::optional<S::SliderStyle> slider;
        bool inTooltip;
        float expected; // label 40 wide, 20 high
    };

    const Case cases[] = {
        { "plain: 0.8 x height", {}, false, {}, false, 16.0f },
        { "fontScale", 0.5, false, {}, false, 10.0f },
        { "fontScale beats a slider", 0.5, false, S::LinearVertical, false, 10.0f },
        { "fontScale 0 is ignored", 0.0, false, {}, false, 16.0f },
        { "negative fontScale is ignored", -1.0, false, S::LinearHorizontal, false, 18.0f },
        { "horizontal slider: 0.9 x height", {}, false, S::LinearHorizontal, false, 18.0f },
        { "rotary slider", {}, false, S::Rotary, false, 18.0f },
        { "vertical slider: 0.6 x height", {}, false, S::LinearVertical, false, 12.0f },
        { "vertical bar", {}, false, S::LinearBarVertical, false, 12.0f },
        { "three-value vertical", {}, false, S::ThreeValueVertical, false, 12.0f },
        { "\"vertical\" in a vertical two-value slider: 0.6 x width", {}, true, S::TwoValueVertical, false, 24.0f },
        { "\"vertical\" in a horizontal slider: 0.9 x width", {}, true, S::LinearHorizontal, false, 36.0f },
        { "\"vertical\" outside a slider does nothing", {}, true, {}, false, 16.0f },
        { "tooltip strip: 0.6 x height", {}, false, {}, true, 12.0f },
        { "the slider is nearer than the tooltip strip", {}, false, S::LinearHorizontal, true, 18.0f },
    };

    for (const auto& c : cases)
    {
        vk::pluginCore::TooltipDisplayComponent tooltip;
        // The slider is always built but joins the hierarchy only when the case names a style;
        // LinearHorizontal just fills the constructor argument otherwise.
        S slider (c.slider.value_or (S::LinearHorizontal), S::NoTextBox);
        juce::Component holder;
        juce::Label label;

        juce::Component* parent = &holder;
        if (c.slider)
        {
            slider.addAndMakeVisible (holder); // the nearest slider counts, not only the direct parent
            parent = &slider;
        }
        // The tooltip strip wraps whatever is outermost, so when there is a slider the slider sits
        // nearer the label and wins.
        if (c.inTooltip)
            tooltip.addAndMakeVisible (*parent);

        holder.addAndMakeVisible (label);
        label.setSize (40, 20);
        if (! c.fontScale.isVoid())
            label.getProperties().set ("fontScale", c.fontScale);
        if (c.vertical)
            label.getProperties().set ("vertical", true);

        const auto font = lf.getLabelFont (label);
        EXPECT_NEAR (font.getHeight(), c.expected, 1.0e-4f) << c.what;
        EXPECT_EQ (font.getTypefacePtr(), lf.labelFont.getTypefacePtr()) << c.what;
    }

    // The bold property switches to the bold label face at the same height of 16. The label's
    // border is empty.
    juce::Label bold;
    bold.setSize (40, 20);
    bold.getProperties().set ("bold", true);
    const auto font = lf.getLabelFont (bold);
    EXPECT_EQ (font.getTypefacePtr(), lf.boldLabelFont.getTypefacePtr());
    EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);

    EXPECT_TRUE (lf.getLabelBorderSize (bold).isEmpty());
}

//==============================================================================
TEST (FrameworkLookAndFeel, TreeTrianglePointsDownWhenOpenAndFadesInWhenHovered)
{
    // The row colour is dark, so the triangle is white. Its alpha is 76 normally and 128 when
    // hovered, whether it is open or closed. The open triangle is wide at the top; the closed one
    // is narrow. Pixels above and below the 10-high box must stay empty.
    LookAndFeel lf;
    const juce::Rectangle<float> area (0.0f, 0.0f, 30.0f, 30.0f);

    struct Case
    {
        bool open, hovered;
        int alpha;
    };
    for (const auto& c : { Case { true, false, 76 }, Case { true, true, 128 }, Case { false, false, 76 }, Case { false, true, 128 } })
    {
        // On a dark row the triangle is white (the row's contrasting colour).
        const auto image = render (34, 30, [&] (juce::Graphics& g) { lf.drawTreeviewPlusMinusBox (g, area, juce::Colour (0xff202020), c.open, c.hovered); });

        // Box (2, 10, 30, 10): open fills a 20 x 10 triangle centred in it, closed a 5 x 10 one.
        const auto centre = c.open ? image.getPixelAt (17, 12) : image.getPixelAt (15, 14);
        EXPECT_NEAR (centre.getAlpha(), c.alpha, 1) << "open " << c.open << " hovered " << c.hovered;
        EXPECT_GE (centre.getRed(), 250); // white, give or take unpremultiplying
        EXPECT_EQ (image.getPixelAt (9, 11).getAlpha() > 0, c.open) << "the wide top edge of the down-pointing triangle";
        EXPECT_EQ (image.getPixelAt (17, 5).getAlpha(), 0) << "nothing above the box";
        EXPECT_EQ (image.getPixelAt (17, 24).getAlpha(), 0) << "nothing below the box";
    }
}

TEST (FrameworkLookAndFeel, FileRowsFillTheRowAndDrawOnlyGivenIcons)
{
    // A real FileListComponent supplies the colours that drawFileBrowserRow reads. Its thread is
    // never started and the list is never given a folder.
    LookAndFeel lf;
    juce::TimeSliceThread thread ("unused");
    juce::DirectoryContentsList list (nullptr, thread);
    juce::FileListComponent fileList (list);

    const juce::Colour rowBackground (0xff102030), highlight (0xff806040);
    fileList.setColour (juce::TreeView::backgroundColourId, rowBackground);
    fileList.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, highlight);

    // A 16 x 16 icon, all red, so a red pixel in the row shows the icon was drawn and where.
    juce::Image icon (juce::Image::ARGB, 16, 16, true);
    icon.clear (icon.getBounds(), juce::Colours::red);

    // Draws a 300 x 20 row with no name, size or date, so only the background, the highlight and
    // the icon can show.
    auto drawRow = [&] (juce::Image* rowIcon, bool selected) {
        return render (300, 20, [&] (juce::Graphics& g) { lf.drawFileBrowserRow (g, 300, 20, {}, {}, rowIcon, {}, {}, false, selected, 0, fileList); });
    };

    // The icon goes into (2, 2, 26, 16), centred and never enlarged.
    const auto withIcon = drawRow (&icon, false);
    // The pixel at x 15 lies inside the icon centred in its slot. x 3 lies to the left of the
    // 16-pixel icon, and x 200 lies well past it.
    EXPECT_EQ (argb (withIcon.getPixelAt (15, 10)), argb (juce::Colours::red));
    EXPECT_EQ (argb (withIcon.getPixelAt (3, 10)), argb (rowBackground));
    EXPECT_EQ (argb (withIcon.getPixelAt (200, 10)), argb (rowBackground));

    // No icon: no default folder or document picture either.
    const auto withoutIcon = drawRow (nullptr, false);
    for (int x = 0; x < 40; ++x)
        ASSERT_EQ (argb (withoutIcon.getPixelAt (x, 10)), argb (rowBackground)) << x;

    // The noFolderIcon property on the list suppresses even an icon that is passed in.
    fileList.getProperties().set ("noFolderIcon", true);
    EXPECT_EQ (argb (drawRow (&icon, false).getPixelAt (15, 10)), argb (rowBackground));

    const auto selected = drawRow (nullptr, true);
    // A selected row is filled with the list's highlight colour across its width.
    EXPECT_EQ (argb (selected.getPixelAt (150, 10)), argb (highlight));
}

namespace
{
/** WCAG 2 contrast ratio of two opaque colours: 1 (none) to 21 (black on white). */
double contrastRatio (juce::Colour a, juce::Colour b)
{
    // Relative luminance. Each 8-bit channel is scaled to 0..1 and linearised, straight below
    // 0.03928 and by a power of 2.4 above it, then weighted per primary. Black gives 0 and white
    // gives 1.
    auto luminance = [] (juce::Colour c) {
        auto channel = [] (juce::uint8 v) {
            const auto s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    // The 0.05 added to both keeps the ratio finite for black: black on white gives 1.05 / 0.05 =
    // 21.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}
} // namespace

TEST (FrameworkLookAndFeel, FileSizeAndDateAreLegibleOnAnyRow)
{
    // Each row is drawn over the list background. For each column the test takes the best contrast
    // any pixel reaches against the row's background, sampled 2 pixels inside the size column and
    // 1 pixel down. That best value must reach 4.5 for both plain and selected rows.
    LookAndFeel lf;
    juce::TimeSliceThread thread ("unused");
    juce::DirectoryContentsList list (nullptr, thread);
    juce::FileListComponent fileList (list);
    fileList.setLookAndFeel (&lf);

    // The rows of JUCE's file list as this look leaves them (its list background under a
    // transparent row), and a selected row.
    const auto listBackground = fileList.findColour (juce::ListBox::backgroundColourId);

    for (const bool selected : { false, true })
    {
        SCOPED_TRACE (selected ? "selected" : "plain");
        const int w = 600, h = 22;
        auto image = render (w, h, [&] (juce::Graphics& g) {
            g.fillAll (listBackground);
            lf.drawFileBrowserRow (g, w, h, {}, "spectrogram.png", nullptr, "88.8 KB", "18 Apr 2024 12:48", false, selected, 0,
                                   fileList);
        });

        // Size column from 0.7 x width, date column from 0.8 x width: the text pixel furthest
        // from the row's background must stand out from it as legible text does (WCAG's 4.5:1).
        const auto background = image.getPixelAt (w * 7 / 10 + 2, 1);
        // With w = 600, the size column starts at x 420 and is 52 wide, and the date column starts
        // at 480 and is 112 wide. 8 pixels are left off each column's right side.
        for (const auto column : { juce::Rectangle<int> (w * 7 / 10, 0, w / 10 - 8, h), juce::Rectangle<int> (w * 8 / 10, 0, w / 5 - 8, h) })
        {
            // Starts at 1, the ratio of a colour with itself, so a column with no text fails the
            // 4.5 check.
            double best = 1.0;
            for (int y = column.getY(); y < column.getBottom(); ++y)
                for (int x = column.getX(); x < column.getRight(); ++x)
                    best = juce::jmax (best, contrastRatio (image.getPixelAt (x, y), background));

            EXPECT_GE (best, 4.5) << "column at x " << column.getX();
        }
    }

    fileList.setLookAndFeel (nullptr);
}
