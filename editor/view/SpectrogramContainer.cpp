/*
 * Joins the spectrogram view and its frequency ruler in one opaque container, with a readout popup
 * that follows the mouse and a right-click menu. The spectrogram's mouse callbacks feed
 * showReadout, and the "ruler" parameter shows or hides the ruler and lays the two out again. The
 * menu toggles "freeze", "ruler" and the clean view, opens the manual, and starts a PNG export. An
 * export goes through an asynchronous file dialog, then a snapshot of the whole container, then
 * PngFileWriter.
 */
#include "editor/view/SpectrogramContainer.h"

#include "editor/view/PngFileWriter.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/ThreadRules.h"
#include "framework/gui/files/FileChooserLaunch.h"
#include "framework/gui/look/DesignScale.h"
#include "framework/gui/look/StyleIDs.h"
#include "framework/platform/PlatformFolders.h"
#include "framework/platform/PlatformLauncher.h"
#include "processor/Params.h"

#include <cmath>

namespace vk::nure
{
SpectrogramContainer::SpectrogramContainer (AudioPluginAudioProcessor& p, FFTProcessor& fft, SpectrogramImageBuilder& builder)
    : processor (p),
      spectrogram (p, fft, builder),
      freqScale (builder.getFrequencyScale()),
      cleanViewModeValue (p.uiView.cleanViewMode.getPropertyAsValue())
{
    // The SafePointer gives a null parent if the container is gone by the time a failure is
    // reported, so the box never refers to a deleted component.
    reportExportFailure = [safeThis = juce::Component::SafePointer<SpectrogramContainer> (this)] (const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Export as PNG"), message,
                                                {}, safeThis.getComponent());
    };

    setOpaque (true);
    addAndMakeVisible (spectrogram);
    addAndMakeVisible (freqScale);

    // Clicks pass through the popup to the views under it, so it never takes mouse events from the
    // spectrogram it labels.
    readoutPopup.setInterceptsMouseClicks (false, false);
    readoutPopup.getProperties().set (pluginCore::StyleIDs::fontCategory, pluginCore::FontCategory::smallText);
    addChildComponent (readoutPopup);

    spectrogram.onMouseDrag = [this] (const juce::MouseEvent& e, const juce::String& text) { showReadout (e, text, true); };
    spectrogram.onMouseMove = [this] (const juce::MouseEvent& e, const juce::String& text) { showReadout (e, text, false); };
    spectrogram.onMouseEnter = [this] (const juce::MouseEvent&) { readoutPopup.setVisible (true); };
    spectrogram.onMouseExit = [this] (const juce::MouseEvent&) { readoutPopup.setVisible (false); };

    getProperties().set (pluginCore::StyleIDs::fontCategory, pluginCore::FontCategory::smallText);

    rulerParam = &processor.parameterSet.ruler;
    // Runs for every change of "ruler", including host automation. The relayout gives the ruler's
    // width to the spectrogram or takes it back.
    rulerAttachment = processor.createParameterAttachment (ParameterIDs::ruler.getParamID(), [this] (float v) {
        freqScale.setVisible (v >= 0.5f);
        resized();
    });
    freezeParam = &processor.parameterSet.freeze;
    // The callback is empty: the attachment is held only so that the menu can set "freeze" as a
    // complete gesture.
    freezeAttachment = processor.createParameterAttachment (ParameterIDs::freeze.getParamID(), [] (float) {});

    // With children included, right-clicks on the spectrogram or the ruler also reach mouseDown
    // here.
    addMouseListener (this, true);
}

SpectrogramContainer::~SpectrogramContainer()
{
    // "ima" reports range changes to the ruler: it stops before any member goes.
    spectrogram.stopImageThread();
    removeMouseListener (this);
}

void SpectrogramContainer::resized()
{
    auto w = getWidth();
    const auto h = getHeight();

    if (freqScale.isVisible())
    {
        // The ruler is twice the scaled font height (at least 15) wide, capped by the height and
        // the total width. With font 16, height 300 and width 500, s = 16 and rw = 32: the ruler
        // sits at x = 468 and the spectrogram gets 468 pixels. With height 10, rw is 2 * 10 = 20.
        const auto s = juce::jmax (pluginCore::getScaledFontHeight (*this), 15.0f);
        const auto rw = juce::jmin (w, 2 * juce::roundToInt (juce::jmin (s, (float) h)));
        freqScale.setBounds (w - rw, 0, rw, h);
        w -= rw;
    }

    spectrogram.setBounds (0, 0, w, h);
}

void SpectrogramContainer::showReadout (const juce::MouseEvent& e, const juce::String& text, bool followMouse)
{
    const auto pos = e.getEventRelativeTo (this).position;
    const auto mx = (int) pos.x, my = (int) pos.y;

    const auto* editor = pluginCore::findEnclosingEditor (*this);
    // The popup is 4% of the editor's height, at least 15, or 40 with no editor. An editor 600
    // high gives d = 24 and half = 12.
    const auto d = juce::jmax (15, editor != nullptr ? (int) ((float) editor->getHeight() * 0.04f) : 40);
    const auto half = d / 2;

    readoutPopup.setSize (d, d);
    readoutPopup.setText (text, juce::Justification::centredLeft);
    const auto pw = readoutPopup.getWidth();

    auto justification = juce::Justification (juce::Justification::centredLeft);
    int x = 0, y = 0;

    // A hover readout stays in the spectrogram's bottom-left corner, inset by 1 pixel. Only a held
    // button makes it follow the mouse.
    if (! followMouse)
    {
        x = spectrogram.getX() + 1;
        y = spectrogram.getBottom() - d - 1;
    }
    else
    {
        x = mx + half;

        // Placed right of the cursor when it fits, else left of it, else centred from x = 0. With
        // width 500, pw 24, half 12 and mx 480: 492 + 24 is not below 488, so x = 480 - 12 - 24 =
        // 444, right-justified.
        if (x + pw < getWidth() - half)
        {
            justification = juce::Justification::centredLeft;
        }
        else if (x - pw > half)
        {
            justification = juce::Justification::centredRight;
            x = mx - half - pw;
        }
        else
        {
            justification = juce::Justification::centred;
            x = 0;
        }

        y = my + half;

        // Near the bottom (within 2d) the popup jumps above the cursor, then is clamped into the
        // container.
        if (y >= getHeight() - 2 * d)
            y -= 2 * d;
        if (y < 0)
            y = 0;
        if (y + d > getHeight())
            y = getHeight() - d;
    }

    readoutPopup.setText (text, justification);
    readoutPopup.setBounds (x, y, pw, d);
    readoutPopup.setVisible (true);
    // Keeps the popup above the spectrogram and the ruler without taking keyboard focus.
    readoutPopup.toFront (false);
}

void SpectrogramContainer::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    buildContextMenu();

    const auto* editor = pluginCore::findEnclosingEditor (*this);
    const auto itemHeight = juce::jmax (15, (int) pluginCore::getScaledMenuItemHeight (*this));
    // The menu opens at the main mouse source's screen position, parented to the enclosing editor,
    // with items at least 15 high.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();

    auto options = juce::PopupMenu::Options()
                       .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 })
                       .withParentComponent (const_cast<juce::AudioProcessorEditor*> (editor))
                       .withStandardItemHeight (itemHeight);

    // The menu answers later; the container may have been deleted by then.
    contextMenu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<SpectrogramContainer> (this)] (int result) {
        if (safeThis != nullptr)
            safeThis->handleContextMenuResult (result);
    });

    readoutPopup.setVisible (false);
}

// Rebuilt on every opening, so each label names the action for the current state. Export is
// offered only while frozen.
void SpectrogramContainer::buildContextMenu()
{
    contextMenu.clear();

    const auto frozen = freezeParam != nullptr && freezeParam->get();
    const auto rulerOn = rulerParam != nullptr && rulerParam->get();
    const auto clean = (bool) cleanViewModeValue.getValue();

    contextMenu.addItem (freezeItem, frozen ? TRANS ("Unfreeze") : TRANS ("Freeze"));
    contextMenu.addItem (exportItem, TRANS ("Export as PNG"), frozen);
    contextMenu.addSeparator();
    contextMenu.addItem (viewItem, clean ? TRANS ("Switch to Standard View") : TRANS ("Switch to Clean View"));
    contextMenu.addItem (rulerItem, rulerOn ? TRANS ("Hide Ruler") : TRANS ("Show Ruler"));
    contextMenu.addSeparator();
    contextMenu.addItem (manualItem, TRANS ("Manual"));
}

void SpectrogramContainer::handleContextMenuResult (int itemId)
{
    switch (itemId)
    {
        case freezeItem:
            // Toggling through the attachment wraps the change in a begin and end gesture, so the
            // host records it like a user edit.
            if (freezeAttachment != nullptr && freezeParam != nullptr)
                freezeAttachment->setValueAsCompleteGesture (freezeParam->get() ? 0.0f : 1.0f);
            break;

        case exportItem:
            exportAsImage();
            break;

        case rulerItem:
            if (rulerAttachment != nullptr && rulerParam != nullptr)
                rulerAttachment->setValueAsCompleteGesture (rulerParam->get() ? 0.0f : 1.0f);
            break;

        case viewItem:
            // Writes the shared view property through the Value, so whatever listens to
            // uiView.cleanViewMode follows.
            cleanViewModeValue = ! (bool) cleanViewModeValue.getValue();
            break;

        case manualItem:
            pluginCore::PlatformLauncher::openWebPage (getManualURL());
            break;

        default:
            break;
    }
}

juce::URL SpectrogramContainer::getManualURL() const
{
    return juce::URL (processor.getReleaseNotesURL()).getChildURL ("manual.html?s=nure&v=" + processor.getVersionString (true));
}

juce::File SpectrogramContainer::getExportStartLocation() const
{
    // A stored path counts only when it is absolute. An empty one, as a cancelled dialog stores,
    // falls back to the user's pictures folder.
    const auto last = globalSettings.getTree().getProperty (pluginCore::GlobalSettingsIDs::lastExportFile).toString();

    if (juce::File::isAbsolutePath (last))
        return juce::File (last);

    // Never "nowhere": a dialog without a start opens in the host's working folder.
    return pluginCore::PlatformFolders::getUserPicturesFolder();
}

void SpectrogramContainer::exportAsImage()
{
    // A folder alone is a poor start for the desktop's own dialog: JUCE hands zenity the
    // folder's name as the name to save under. A proposed name in it starts every dialog there.
    auto start = getExportStartLocation();
    if (start.isDirectory())
        start = start.getChildFile ("spectrogram.png");

    // Held as a member so the chooser lives until the asynchronous dialog answers.
    fileChooser = std::make_unique<juce::FileChooser> (TRANS ("Save as png"), start, "*.png", true);

    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting;

    pluginCore::launchFileChooser (*fileChooser, chooserFlags, [safeThis = juce::Component::SafePointer<SpectrogramContainer> (this)] (const juce::FileChooser& chooser) {
        if (safeThis != nullptr)
            safeThis->exportToFile (chooser.getResult());
    });
}

void SpectrogramContainer::exportToFile (juce::File chosen)
{
    NURE_ASSERT_MESSAGE_THREAD();
    // A name typed without the extension gets ".png". An empty result is left empty.
    if (chosen != juce::File() && ! chosen.hasFileExtension ("png"))
        chosen = chosen.withFileExtension (".png");

    // Stored before the cancel check, so a cancelled dialog also clears the remembered location.
    globalSettings.getTree().setProperty (pluginCore::GlobalSettingsIDs::lastExportFile, chosen.getFullPathName(), nullptr);

    // A cancelled dialog gives no file: nothing to write and nothing to report.
    if (chosen == juce::File())
        return;

    // Succeeds when the folder already exists. It fails only when the folder cannot be made.
    if (! chosen.getParentDirectory().createDirectory())
    {
        if (reportExportFailure)
            reportExportFailure (TRANS ("The folder could not be created:") + "\n" + chosen.getParentDirectory().getFullPathName());
        return;
    }

    // The snapshot covers the ruler too, and is taken at 2x in double resolution so that it keeps
    // the picture's pixel density.
    const auto scale = spectrogram.isHiDPI() ? 2.0f : 1.0f;
    const auto picture = createComponentSnapshot (getLocalBounds(), true, scale);
    const auto result = PngFileWriter::write (picture, chosen);

    if (result.failed() && reportExportFailure)
        reportExportFailure (TRANS ("The picture could not be saved:") + "\n" + chosen.getFullPathName() + "\n\n" + result.getErrorMessage());
}
} // namespace vk::nure
