#pragma once

#include "editor/look/PluginColourIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vk::nure
{
/** A left and a right arrow button side by side that step through a list: the owner decides
    what a step does through onPrevious and onNext. Both arrows act at the press.

    Message thread only.
*/
class CyclingArrowsComponent : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = PluginColourIds::cyclingArrowsBackground
    };

    CyclingArrowsComponent();
    ~CyclingArrowsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Called by the left and the right arrow; empty until the owner sets them. */
    std::function<void()> onPrevious, onNext;

    juce::DrawableButton previousButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton nextButton { {}, juce::DrawableButton::ImageFitted };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CyclingArrowsComponent)
};
} // namespace vk::nure
