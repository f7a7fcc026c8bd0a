/*
 * Builds the update notice overlay. The constructor wires the two buttons to the owner's
 * callbacks. resized lays out the title, the text view and the button row inside a panel scaled
 * from panelArea, and paint dims the whole area before filling the rounded panel. colourChanged
 * derives the text view's colours from the panel colour. It runs at construction and on every
 * look-and-feel change, so giving the component or its look-and-feel a panel colour also restyles
 * the text.
 */
#include "framework/gui/editor/UpdateChangeLogComponent.h"

#include "framework/gui/editor/ChangeLogColourIds.h"
#include "framework/gui/look/LookAndFeel.h"
#include "framework/platform/PlatformLauncher.h"

namespace vk::pluginCore
{
UpdateChangeLogComponent::UpdateChangeLogComponent()
    : titleLabel ({}, TRANS ("An update is available") + ":"),
      proceedButton (TRANS ("proceed to download page")),
      closeButton (TRANS ("close"))
{
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };

    proceedButton.onClick = [this] {
        // The page is requested before onProceed runs, so the callback always comes after the
        // launch.
        if (! downloadUrl.isEmpty())
            PlatformLauncher::openWebPage (downloadUrl);

        if (onProceed)
            onProceed();
    };

    addAndMakeVisible (closeButton);
    addAndMakeVisible (proceedButton);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (textDisplay);

    setOpaque (false);
    setBufferedToImage (true);
    // Run once here so a panel colour already set on the look-and-feel reaches the text view
    // before the first paint.
    colourChanged();
}

void UpdateChangeLogComponent::setDownloadUrl (const juce::String& address)
{
    downloadUrl = juce::URL (address);
}

void UpdateChangeLogComponent::setChangeLog (const juce::String& text)
{
    textDisplay.setText (text);
}

void UpdateChangeLogComponent::lookAndFeelChanged()
{
    colourChanged();
}

juce::Rectangle<int> UpdateChangeLogComponent::getPanelBounds() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Example: a 1000 x 600 overlay gives a panel at (150, 90), sized 700 x 420.
    return { (int) (w * panelArea.getX()), (int) (h * panelArea.getY()), (int) (w * panelArea.getWidth()),
             (int) (h * panelArea.getHeight()) };
}

void UpdateChangeLogComponent::paint (juce::Graphics& g)
{
    // An alpha of 102 out of 255 (0.4) darkens everything behind the panel.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 102));

    const auto panel = getPanelBounds();
    g.setColour (findColour (ChangeLogColourIds::panelColourId, false));
    // The corner radius is 2 % of the panel height, truncated to whole pixels: a 420 high panel
    // gets 8.
    g.fillRoundedRectangle (panel.toFloat(), (float) (int) ((float) panel.getHeight() * 0.02f));
}

void UpdateChangeLogComponent::resized()
{
    const auto panel = getPanelBounds();
    const auto x = panel.getX(), y = panel.getY(), w = panel.getWidth(), h = panel.getHeight();
    // The margin is the smaller of 8 % of the height and 8 % of the width: for 700 x 420 that is
    // min (33, 56) = 33, leaving an inner area of 634 x 354.
    const auto m = juce::jmin ((int) (h * 0.08f), (int) (w * 0.08f));

    const auto ix = x + m, iy = y + m;
    const auto iw = juce::jmax (0, w - 2 * m), ih = juce::jmax (0, h - 2 * m);

    // r is the row height of the title and the buttons, 12 % of the inner height (354 gives 42),
    // and gap is a third of it (14).
    const auto r = (int) (ih * 0.12f);
    const auto gap = r / 3;

    const auto th = juce::jmin (ih, r);
    titleLabel.setBounds (ix, iy, iw, th);
    // left holds the inner height not yet handed out. Each jmin below keeps a part within it, so a
    // tiny panel gets zero-height parts, never negative ones.
    auto left = ih - th;

    const auto g1 = juce::jmin (left, gap);
    left -= g1;
    const auto ty = iy + th + g1;

    const auto bh = juce::jmin (left, r);
    // The button row sits at the bottom of the inner area, and ty is the top of the text view just
    // under the title.
    const auto rowY = ty + left - bh;
    left -= bh;

    // A button's font is fitted to the button's width, so its best width is measured with the
    // room it may take; measured at its previous width, a first layout would shrink the text.
    closeButton.setSize (iw, r);
    const auto cw = juce::jmin (iw, closeButton.getBestWidthForHeight (r));
    closeButton.setBounds (ix + iw - cw, rowY, cw, bh);

    // A gap of r is kept between the two buttons, or less when the row is too narrow. The proceed
    // button is right-aligned in what remains.
    const auto avail = (iw - cw) - juce::jmin (iw - cw, r);
    proceedButton.setSize (avail, r);
    const auto pw = juce::jmin (avail, proceedButton.getBestWidthForHeight (r));
    proceedButton.setBounds (ix + avail - pw, rowY, pw, bh);

    // The embedded regular face, not a system default: the same look on every machine.
    textDisplay.textEditor.applyFontToAllText (LookAndFeel::getSharedFonts()->regular.withHeight ((float) r * 0.5f));

    const auto g2 = juce::jmin (left, gap);
    // Continuing the example: 354 - 42 - 14 - 42 = 256 left, so the text view is 256 - 14 = 242
    // high.
    textDisplay.setBounds (ix, ty, iw, left - g2);
}

void UpdateChangeLogComponent::colourChanged()
{
    // With no panel colour set on the component or its look-and-feel, the text view keeps its
    // current colours.
    if (! isColourSpecified (ChangeLogColourIds::panelColourId)
        && ! getLookAndFeel().isColourSpecified (ChangeLogColourIds::panelColourId))
        return;

    const auto panel = findColour (ChangeLogColourIds::panelColourId, false);
    textDisplay.setColour (ChangeLogColourIds::textBackgroundColourId, panel.darker (0.1f));

    // Black or white ink is chosen to contrast with the panel, then laid over it at alpha 204, so
    // the text is slightly tinted by the panel.
    const auto ink = panel.getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    textDisplay.setColour (ChangeLogColourIds::textColourId, panel.overlaidWith (ink.withAlpha ((juce::uint8) 204)));
}
} // namespace vk::pluginCore
