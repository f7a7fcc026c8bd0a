#pragma once

#include "editor/look/PluginDefaultLookAndFeel.h"
#include "editor/panels/SettingsComponent.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/gui/editor/PluginEditor.h"
#include "processor/AudioPluginAudioProcessor.h"
#include "tests/support/HostRecorder.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/XServerGrab.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vk::test
{
/** A processor as the plug-in's factory makes it (initialised), with the automatic update
    check switched off so that no editor opened on it goes to the network. Unless asked to keep
    it, the colour map an earlier test chose is forgotten first, so the processor starts on the
    default map. */
inline std::unique_ptr<vk::nure::AudioPluginAudioProcessor> makeProcessor (bool keepPreferredMap = false)
{
    {
        vk::pluginCore::PluginGlobalSettings settings;
        settings.getTree().setProperty (vk::pluginCore::GlobalSettingsIDs::checkForUpdates, "0", nullptr);
        if (! keepPreferredMap)
            settings.getTree().removeProperty (vk::pluginCore::GlobalSettingsIDs::preferedMap, nullptr);
    }

    auto processor = std::make_unique<vk::nure::AudioPluginAudioProcessor>();
    processor->initialise();
    return processor;
}

/** An editor holding the settings panel where the main layout puts it: right of a side bar of
    5 % of the width (at least 15 pixels), 23 % of the width wide, full height. It believes its
    display is large, so that the editor base keeps any size a test gives it, and it keeps its
    popup menus open when the window moves (tests open them on purpose). Message thread. */
class PanelTestEditor : public vk::pluginCore::PluginEditor
{
public:
    PanelTestEditor (vk::nure::AudioPluginAudioProcessor& p, int width, int height)
        : PluginEditor (p), settings (*this, p)
    {
        addAndMakeVisible (settings);
        setSize (width, height);
    }

    ~PanelTestEditor() override { processor.editorBeingDeleted (this); }

    SizeLimits getEditorSizeLimits() override { return { 100, 100, 10000, 10000 }; }
    double getFixedAspectRatio() override { return 0.0; }
    juce::Rectangle<int> getUserAreaOfEditorDisplay() const override { return { 0, 0, 8000, 8000 }; }
    void pluginWindowMoved (vk::pluginCore::PluginMoveDetector*) override {}
    void foregroundProcessChanged (vk::pluginCore::PluginMoveDetector*, bool) override {}

    void resized() override
    {
        const auto w = getWidth();
        const auto sideWidth = juce::jmax (15, (int) ((float) w * 0.05f));
        const auto panelWidth = juce::jmin (w - sideWidth, (int) ((float) w * 0.23f));
        settings.setBounds (sideWidth, 0, panelWidth, getHeight());
    }

    // In the plug-in its look is JUCE's default while an editor is open.
    std::shared_ptr<vk::nure::PluginDefaultLookAndFeel> look = vk::nure::PluginDefaultLookAndFeel::getDefaultLookAndFeel();
    vk::nure::SettingsComponent settings;
};

/** The editor on the desktop at the screen's top-left corner, with the keyboard focus (as a
    host's window has once the user works in it: popup menus close when another application is
    in front) and a mouse the test moves and presses through the window's peer. Message thread. */
class OnScreen
{
public:
    explicit OnScreen (juce::Component& windowToUse) : window (windowToUse)
    {
        window.setTopLeftPosition (0, 0);
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessagesFor (30);

        takeFocus();
    }

    /** Gives the window the keyboard focus (hold an XServerGrab to keep it). */
    void takeFocus() { bringToFront (window); }

    ~OnScreen()
    {
        const XServerGrab grab;
        juce::PopupMenu::dismissAllActiveMenus();
        move (juce::Point<int> (-1000, -1000), {});
        juce::ModifierKeys::currentModifiers = {};
        pumpMessagesFor (20);
        window.removeFromDesktop();
    }

    /** Moves the mouse to a point of the window with these buttons held. */
    void move (juce::Point<int> where, juce::ModifierKeys mods)
    {
        movePointerWithoutItsEvents (window.localPointToGlobal (where));
        juce::ModifierKeys::currentModifiers = mods;
        eventTime += 50;
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where.toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    eventTime);
    }

    /** Presses at the centre of a component (or at a point of it) with a button, drags by an
        offset, and releases. */
    void click (juce::Component& target, juce::ModifierKeys button = left(), juce::Point<int> dragBy = {},
                std::optional<juce::Point<int>> at = std::nullopt)
    {
        const XServerGrab grab;
        const auto start = window.getLocalPoint (&target, at.value_or (target.getLocalBounds().getCentre()));
        move (start, {});
        move (start, button);
        if (dragBy != juce::Point<int>())
            for (int step = 1; step <= 4; ++step)
                move (start + dragBy * step / 4, button);
        move (start + dragBy, {});
    }

    /** A click on an item of an open popup menu: the menu follows the pointer on a timer of its
        own, so time passes between hovering, pressing and releasing. */
    void clickMenuItem (juce::Component& item)
    {
        const XServerGrab grab;
        const auto where = window.getLocalPoint (&item, item.getLocalBounds().getCentre());
        move (where + juce::Point<int> (0, 5), {});
        pumpMessagesFor (120);
        move (where, {});
        pumpMessagesFor (120);
        move (where, left());
        pumpMessagesFor (120);
        move (where, {});
        pumpMessagesFor (120);
    }

    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }

private:
    juce::Component& window;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

/** Sets a parameter (in its own range) as the host's automation does. Any thread. */
inline void automate (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
}

/** A parameter's value in its own range. */
inline float valueOf (vk::pluginCore::PluginProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}
} // namespace vk::test
