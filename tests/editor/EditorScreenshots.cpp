#include "editor/AudioPluginAudioProcessorEditor.h"
#include "engine/Params.h"
#include "framework/GlobalSettingsIDs.h"
#include "tests/support/MessagePump.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace vk::nure
{
namespace
{
/** Feeds the processor a tone in real time from its own thread, as a host's audio thread does. */
class TonePlayer
{
public:
    TonePlayer (AudioPluginAudioProcessor& p, double frequency) : processor (p), hz (frequency)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512); // as a host does before preparing
        processor.prepareToPlay (48000.0, 512);
        thread = std::thread ([this] { run(); });
    }

    ~TonePlayer()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto v = (float) (0.5 * std::sin (phase));
                phase += 2.0 * juce::MathConstants<double>::pi * hz / 48000.0;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            processor.processBlock (buffer, midi);
            next += std::chrono::microseconds (10667);
            std::this_thread::sleep_until (next);
        }
    }

    AudioPluginAudioProcessor& processor;
    double hz;
    std::atomic<bool> running { true };
    std::thread thread;
};

void save (juce::Component& c, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}
} // namespace

// Writes screenshots of the window to NURE_SCREENSHOT_DIR for a person to look at (a tone
// playing; ruler and settings panel; the context menu; the colour chooser and presets menu; the
// About panel; the clean view), at both design sizes. Skipped unless that variable is set.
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

    AudioPluginAudioProcessor processor;
    processor.initialise();
    TonePlayer tone (processor, 440.0);
    auto* ruler = processor.apvts.getParameter (ParameterIDs::ruler.getParamID());

    for (const auto size : { juce::Point<int> (1050, 578), juce::Point<int> (1818, 1000) })
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto& main = dynamic_cast<AudioPluginAudioProcessorEditor&> (*editor).getMainComponent();
        editor->setSize (size.x, size.y);
        editor->addToDesktop (0);
        editor->setVisible (true);
        const auto tag = juce::String (size.x) + "x" + juce::String (size.y);
        const auto shot = [&] (const juce::String& name, int waitMs)
        {
            test::pumpMessagesFor (waitMs);
            save (*editor, folder.getChildFile (name + "-" + tag + ".png"));
        };

        ruler->setValueNotifyingHost (0.0f);
        shot ("standard", 3000);

        ruler->setValueNotifyingHost (1.0f);
        main.getSideBar().onSettingsToggled (true);
        shot ("ruler-settings", 500);

        // Menus stay open only while a component of this process has the focus.
        editor->setWantsKeyboardFocus (true);
        editor->grabKeyboardFocus();
        auto& view = main.getSpectrogramContainer().getSpectrogram();
        main.getSpectrogramContainer().mouseDown (test::makeMouseEvent (view, { 200.0f, 150.0f }, test::rightButton));
        shot ("context-menu", 60);
        juce::PopupMenu::dismissAllActiveMenus();

        main.getSettings().colourMapControl.box.showPopup();
        shot ("colour-chooser", 60);
        juce::PopupMenu::dismissAllActiveMenus();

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
