#pragma once

#include "editor/view/FreqReadoutPopup.h"
#include "editor/view/FreqScaleComponent.h"
#include "editor/view/SpectrogramComponent.h"
#include "framework/PluginGlobalSettings.h"
#include "processor/AudioPluginAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vk::nure
{
/** The spectrogram with its frequency ruler at the right and the floating frequency / note
    readout; owns the right-click menu (freeze, export, view, ruler, manual) and the export of
    the picture as a PNG file. Message thread. */
class SpectrogramContainer : public juce::Component
{
public:
    /** Item ids of the context menu. */
    enum ContextMenuItemId
    {
        freezeItem = 1,
        exportItem = 2,
        rulerItem = 3,
        viewItem = 4,
        manualItem = 5
    };

    SpectrogramContainer (AudioPluginAudioProcessor&, FFTProcessor&, SpectrogramImageBuilder&);
    ~SpectrogramContainer() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Places and shows the readout: at the bottom-left of the view, or next to the pointer. */
    void showReadout (const juce::MouseEvent& e, const juce::String& text, bool followMouse);

    void buildContextMenu();
    void handleContextMenuResult (int itemId);

    /** Starts the PNG export: a save dialog (the desktop's own when JUCE can run one), then
        exportToFile with the chosen file. In a folder the dialog proposes "spectrogram.png". */
    void exportAsImage();

    /** The export dialog's completion: an empty file means the dialog was cancelled. The file
        gets the ".png" extension when it has none; the chosen path is remembered (empty when
        cancelled) as the next dialog's start. The picture is written so that a failed write
        never damages an existing file, and a failure is reported to the user. */
    void exportToFile (juce::File chosen);

    /** Where the export dialog starts: the last exported file when its path is absolute, else
        the user's pictures folder as the desktop names it, else the home folder. */
    juce::File getExportStartLocation() const;

    /** The address of the online manual for this version. */
    juce::URL getManualURL() const;

    /** Tells the user that the export failed (an asynchronous message box; tests replace it). */
    std::function<void (const juce::String& message)> reportExportFailure;

    SpectrogramComponent& getSpectrogram() noexcept { return spectrogram; }
    FreqScaleComponent& getFreqScale() noexcept { return freqScale; }
    FreqReadoutPopup& getReadoutPopup() noexcept { return readoutPopup; }
    juce::PopupMenu& getContextMenu() noexcept { return contextMenu; }
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

private:
    AudioPluginAudioProcessor& processor;
    SpectrogramComponent spectrogram;
    FreqScaleComponent freqScale;
    FreqReadoutPopup readoutPopup;
    juce::PopupMenu contextMenu;
    juce::Value cleanViewModeValue;
    std::unique_ptr<juce::ParameterAttachment> rulerAttachment;
    juce::AudioParameterBool* rulerParam = nullptr;
    juce::AudioParameterBool* freezeParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> freezeAttachment;
    std::unique_ptr<juce::FileChooser> fileChooser;
    pluginCore::PluginGlobalSettings globalSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramContainer)
};
} // namespace vk::nure
