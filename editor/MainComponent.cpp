/*
 * Lays out and switches the parts of the window. In the standard view the side bar takes a strip
 * on the left, the settings panel (when shown) comes next, and the spectrogram container takes the
 * rest. The clean view hides both, gives the spectrogram the whole width and brings it to the
 * front. The clean-view flag lives in a Value shared with the processor's uiView state: the button
 * writes to it and valueChanged follows it. The "ruler" and "freeze" parameters reach the layout
 * through attachments.
 */
#include "editor/MainComponent.h"

#include "editor/look/Icons.h"
#include "framework/gui/controls/ComponentIgnoringRightButton.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/StyleIDs.h"
#include "processor/Params.h"

namespace vk::nure
{
namespace
{
// Faint until the mouse is over them: alpha 0.3 (76), 0.6 (153) or opaque.
constexpr juce::uint32 faintGrey = 0x4c808080, faintLight = 0x4cbfbfbf, faintLighter = 0x4cf6f6f6,
                       faintWhite = 0x4ceeeeee, overLight = 0x99bfbfbf, overLighter = 0x99dfdfdf,
                       solidWhite = 0xffeeeeee;
} // namespace

MainComponent::MainComponent (pluginCore::PluginEditor& editor, AudioPluginAudioProcessor& p)
    : processor (p),
      cleanViewModeValue (p.uiView.cleanViewMode.getPropertyAsValue()),
      // Fetched before anything can lay the window out: resized() reads it.
      rulerParam (&p.parameterSet.ruler),
      sideBar (p),
      settings (editor, p),
      spectrogramContainer (p, p.fftProcessor, p.imageBuilder),
      about (p)
{
    exportButton.setEdgeIndent (3);
    cleanViewButton.setEdgeIndent (3);

    addAndMakeVisible (spectrogramContainer);

    sideBar.onAboutClicked = [this] { about.setVisible (true); };
    sideBar.onSettingsToggled = [this] (bool on) {
        // settingsShown remembers the choice apart from the panel's visibility, so leaving clean
        // view shows the panel again only if it was open; resized follows because the
        // spectrogram's width depends on it.
        settingsShown = on;
        settings.setVisible (on);
        resized();
    };
    sideBar.onExportClicked = [this] { spectrogramContainer.exportAsImage(); };

    addAndMakeVisible (sideBar);
    addChildComponent (settings);
    addChildComponent (about);

    auto* freezeButton = new pluginCore::ComponentIgnoringRightButton<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageFitted);
    freezeButton->setEdgeIndent (3);
    freezeButton->setClickingTogglesState (true);
    const auto snowflake = createSnowflakeIcon();
    pluginCore::setButtonPathImages (*freezeButton, snowflake, juce::Colour (faintGrey), snowflake, juce::Colour (solidWhite),
                                     juce::Colour (overLight), juce::Colour (solidWhite));
    freezeControl = std::make_unique<pluginCore::PluginToggleControl> (processor, ParameterIDs::freeze.getParamID(), freezeButton,
                                                                       TRANS ("Pause"), TRANS ("Resume"));
    addAndMakeVisible (*freezeControl);

    exportButton.onClick = [this] { spectrogramContainer.exportAsImage(); };
    const auto picture = createPictureIcon();
    pluginCore::setButtonPathImages (exportButton, picture, juce::Colour (faintGrey), picture, juce::Colour (faintWhite),
                                     juce::Colour (overLight), juce::Colour (overLighter));
    // Added hidden: updateOverlayButtons shows it only in clean view while frozen.
    addChildComponent (exportButton);

    // Set before the attachment, whose callback reads it through updateOverlayButtons.
    freezeParam = &processor.parameterSet.freeze;
    freezeAttachment = processor.createParameterAttachment (ParameterIDs::freeze.getParamID(), [this] (float) { updateOverlayButtons(); });

    cleanViewButton.getProperties().set (pluginCore::StyleIDs::noShadows, true);
    cleanViewButton.setTriggeredOnMouseDown (true);
    cleanViewButton.setClickingTogglesState (true);
    pluginCore::setButtonPathImages (cleanViewButton, createExpandIcon(), juce::Colour (faintLight), createCollapseIcon(),
                                     juce::Colour (faintLighter), juce::Colour (overLight), juce::Colour (overLighter));
    // The button only writes the Value; valueChanged then updates the side bar, settings, overlays
    // and layout, as it does for a change made elsewhere.
    cleanViewButton.onClick = [this] { cleanViewModeValue = cleanViewButton.getToggleState(); };
    addAndMakeVisible (cleanViewButton);

    cleanViewModeValue.addListener (this);
    // Called once by hand so the initial view applies before any change is heard.
    valueChanged (cleanViewModeValue);

    // The ruler takes room from the clean-view button's column, so any change re-lays out.
    rulerAttachment = processor.createParameterAttachment (ParameterIDs::ruler.getParamID(), [this] (float) { resized(); });

    // Listening to every child too keeps mouseEnter and mouseExit firing as the mouse crosses from
    // one child to another.
    addMouseListener (this, true);
    setOpaque (true);
}

MainComponent::~MainComponent()
{
    removeMouseListener (this);
    cleanViewModeValue.removeListener (this);
}

void MainComponent::setHiDPI (bool on)
{
    spectrogramContainer.getSpectrogram().setHiDPI (on);
}

void MainComponent::mouseEnter (const juce::MouseEvent&)
{
    cleanViewButton.setVisible (isMouseOver (true));
}

void MainComponent::mouseExit (const juce::MouseEvent&)
{
    cleanViewButton.setVisible (isMouseOver (true));
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundArgb));
}

void MainComponent::updateOverlayButtons()
{
    const auto clean = (bool) cleanViewModeValue.getValue();
    const auto frozen = freezeParam != nullptr && freezeParam->get();
    // In the standard view these two are never shown; export is then reached through the side bar.
    exportButton.setVisible (clean && frozen);
    freezeControl->setVisible (clean && frozen);
}

void MainComponent::valueChanged (juce::Value& value)
{
    if (! value.refersToSameSourceAs (cleanViewModeValue))
        return;

    const auto clean = (bool) cleanViewModeValue.getValue();
    // dontSendNotification keeps onClick from running and writing the same flag back into the
    // Value.
    cleanViewButton.setToggleState (clean, juce::dontSendNotification);
    sideBar.setVisible (! clean);
    settings.setVisible (! clean && settingsShown);
    updateOverlayButtons();

    if (clean)
        spectrogramContainer.toFront (false);
    else
        spectrogramContainer.toBack();

    // The overlays are raised after the container moves, or a container brought to the front would
    // cover them.
    cleanViewButton.toFront (false);
    exportButton.toFront (false);
    freezeControl->toFront (false);

    resized();
}

void MainComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    about.setBounds (0, 0, w, h);

    // With a 1050 × 578 window: sideW = 52, bs = max (30, 34) = 34, m = 4, innerWidth 1042 and
    // innerHeight 570.
    const auto sideW = juce::jmax (15, (int) ((float) w * 0.05f));
    const auto bs = juce::jmax (30, (4 * sideW) / 6);
    const auto m = bs / 7;

    auto innerWidth = juce::jmax (0, w - 2 * m);
    const auto innerHeight = juce::jmax (0, h - 2 * m);

    // The clean-view button keeps clear of the ruler.
    if (rulerParam != nullptr && rulerParam->get())
        innerWidth -= juce::jmin (innerWidth, bs);

    const auto bw = juce::jmin (innerWidth, bs), bh = juce::jmin (innerHeight, bs);
    cleanViewButton.setBounds (m + innerWidth - bw, m, bw, bh);
    const auto y = cleanViewButton.getY();
    // Freeze and export share a column at sideW / 6 = 8 from the left, export one button plus 8
    // below: y = 4 + 34 + 8 = 46.
    freezeControl->setBounds (sideW / 6, y, bw, bh);
    exportButton.setBounds (sideW / 6, y + bs + sideW / 6, bw, bh);

    auto x = 0, rest = w;

    if (! (bool) cleanViewModeValue.getValue())
    {
        sideBar.setBounds (0, 0, juce::jmin (w, sideW), h);
        x = sideBar.getWidth();
        rest = w - x;
    }

    if (settings.isVisible())
    {
        // The panel is 23 % of the full width, not of what is left, capped by the rest: 1050 gives
        // 241, leaving the spectrogram x = 293 and width 757.
        const auto sw = juce::jmin (rest, (int) ((float) w * 0.23f));
        settings.setBounds (x, 0, sw, h);
        x += sw;
        rest -= sw;
    }

    // Each part before it is capped by what remains, so rest never goes below zero.
    spectrogramContainer.setBounds (x, 0, rest, h);
}
} // namespace vk::nure
