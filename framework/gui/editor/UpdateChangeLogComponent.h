#pragma once

#include "framework/gui/editor/DisplayTextComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vk::pluginCore
{
/** The update notice shown over a whole editor: a dimmed backdrop with a rounded panel
    holding a title, the change log in a read-only text view, and the buttons "proceed to
    download page" and "close". It only displays and reports clicks; its owner decides what
    a click does (the editor base hides it and enables its other children again).

    Message thread.
*/
class UpdateChangeLogComponent : public juce::Component
{
public:
    UpdateChangeLogComponent();

    /** Called after "proceed to download page" was clicked (and the page was opened). */
    std::function<void()> onProceed;

    /** Called when "close" was clicked. */
    std::function<void()> onClose;

    /** The page "proceed to download page" opens: a constant address of the product, never an
        address taken from a server reply. Empty opens nothing. */
    void setDownloadUrl (const juce::String& address);

    /** Shows this change log (no change notification). */
    void setChangeLog (const juce::String& text);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;

    /** The panel's bounds in pixels (x, y, width and height are 0.15, 0.15, 0.7, 0.7 of the
        overlay, truncated). */
    juce::Rectangle<int> getPanelBounds() const;

    const juce::Rectangle<float> panelArea { 0.15f, 0.15f, 0.7f, 0.7f };
    juce::Label titleLabel;
    juce::TextButton proceedButton, closeButton;
    DisplayTextComponent textDisplay;

private:
    juce::URL downloadUrl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChangeLogComponent)
};
} // namespace vk::pluginCore
