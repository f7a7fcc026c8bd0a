#include "editor/AudioPluginAudioProcessorEditor.h"
#include "framework/GlobalSettingsIDs.h"
#include "plugin/PluginEditorFactory.h"
#include "processor/Params.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/x11/XServerGrab.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace vk::nure
{
namespace
{
void save (juce::Component& c, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}
} // namespace

// Writes screenshots of the window to NURE_SCREENSHOT_DIR for a person to look at (a tone
// playing, in both draw modes, painted and as the X server shows it; ruler and settings panel;
// the context menu; the colour chooser and presets menu; the About panel; the clean view), at
// both design sizes. Skipped unless that variable is set.
TEST (EditorScreenshots, Window)
{
    const auto* dir = std::getenv ("NURE_SCREENSHOT_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "set NURE_SCREENSHOT_DIR to write screenshots";

    const juce::File folder (dir);
    folder.createDirectory();

    {
        pluginCore::PluginGlobalSettings settings;
        settings.getTree().setProperty (pluginCore::GlobalSettingsIDs::checkForUpdates, "0", nullptr);
    }

    installPluginEditorFactory(); // as the plug-in's entry point does
    AudioPluginAudioProcessor processor;
    processor.initialise();
    processor.setRateAndBufferSizeDetails (48000.0, 512); // as a host does before preparing
    processor.prepareToPlay (48000.0, 512);
    vk::test::HostAudioThread tone (48000.0, 512);
    tone.add (processor, 440.0, 0.5f);
    tone.start();
    auto* ruler = processor.apvts.getParameter (ParameterIDs::ruler.getParamID());
    auto* drawMode = processor.apvts.getParameter (ParameterIDs::drawMode.getParamID());
    test::XWindowGrabber screen;

    for (const auto size : { juce::Point<int> (1050, 578), juce::Point<int> (1818, 1000) })
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto& main = dynamic_cast<AudioPluginAudioProcessorEditor&> (*editor).getMainComponent();
        editor->setSize (size.x, size.y);
        editor->addToDesktop (0);
        editor->setVisible (true);
        const auto tag = juce::String (size.x) + "x" + juce::String (size.y);
        const auto shot = [&] (const juce::String& name, int waitMs) {
            test::pumpMessagesFor (waitMs);
            save (*editor, folder.getChildFile (name + "-" + tag + ".png"));
        };

        // What the X server shows, in both draw modes: the picture as it reaches the screen.
        const auto screenShot = [&] (const juce::String& name, int waitMs) {
            test::pumpMessagesFor (waitMs);
            const auto file = folder.getChildFile (name + "-" + tag + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (screen.grab ((test::XWindowGrabber::WindowId) (juce::pointer_sized_uint) editor->getWindowHandle()), out);
        };

        ruler->setValueNotifyingHost (0.0f);
        shot ("standard", 3000);
        screenShot ("screen-static", 0);
        drawMode->setValueNotifyingHost (1.0f);
        shot ("scroll", 3000);
        screenShot ("screen-scroll", 0);
        drawMode->setValueNotifyingHost (0.0f);

        ruler->setValueNotifyingHost (1.0f);
        main.getSideBar().onSettingsToggled (true);
        shot ("ruler-settings", 500);

        // Menus stay open only while a window of this process is in front.
        const test::XServerGrab grab;
        test::bringToFront (*editor);
        auto& view = main.getSpectrogramContainer().getSpectrogram();
        main.getSpectrogramContainer().mouseDown (test::makeMouseEvent (view, { 200.0f, 150.0f }, test::rightButton));
        shot ("context-menu", 60);
        juce::PopupMenu::dismissAllActiveMenus();

        main.getSettings().colourMapControl.box.showPopup();
        shot ("colour-chooser", 60);
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessagesFor (50); // the box hears of it later, and would close the next menu then

        main.getSettings().showPresetsMenu();
        shot ("presets-menu", 60);
        juce::PopupMenu::dismissAllActiveMenus();

        main.getSideBar().onAboutClicked();
        shot ("about", 200);
        main.getAbout().setVisible (false);

        processor.uiView.cleanViewMode = true;
        shot ("clean", 1500);
        processor.uiView.cleanViewMode = false;
        main.getSideBar().onSettingsToggled (false);
        test::pumpMessagesFor (300);

        processor.editorBeingDeleted (editor.get());
    }
}
} // namespace vk::nure
