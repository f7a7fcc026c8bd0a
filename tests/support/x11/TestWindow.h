#pragma once

#include "tests/support/x11/X11TestWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vk::test
{
/** A window on the desktop (under Xvfb in the test run) holding the components a
    test clicks on, placed away from the corner where other window tests open theirs.
    Without a window manager JUCE asks the X server for atoms that do not exist; the
    errors that causes are counted for the window's life instead of ending the process. */
class TestWindow : public juce::Component
{
    x11::ErrorCounter windowManagerErrors;

public:
    explicit TestWindow (int width = 400, int height = 300)
    {
        setBounds (1300, 600, width, height);
        addToDesktop (0);
        setVisible (true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};
} // namespace vk::test
