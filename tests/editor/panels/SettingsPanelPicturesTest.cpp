#include "editor/panels/ColourMapMenuItem.h"
#include "tests/editor/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// The settings panel as the user sees it, at the smallest and the design window size, with its
// popups open: every text fits where it is drawn, and pictures for a person to look at are
// written to the folder NURE_PANEL_PICTURES names (nothing is written without it).

namespace
{
using namespace vk::nure;
using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;

juce::Image picture (juce::Component& c, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    g.setOrigin (-area.getPosition());
    c.paintEntireComponent (g, false);
    return image;
}

void keep (const juce::Image& image, const juce::String& name)
{
    const auto* folder = std::getenv ("NURE_PANEL_PICTURES");
    if (folder == nullptr || *folder == 0)
        return;

    const auto file = juce::File (juce::String (folder)).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
}

juce::Component* findOpenMenu (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (juce::String (typeid (*child).name()).contains ("MenuWindow") && child->isVisible())
            return child;
    return nullptr;
}

/** Every label, button and box text of the panel fits its place in the font it is drawn with.
    A label may narrow its text a little (JUCE squeezes text horizontally before it cuts it);
    a font may stand a fraction of a pixel taller than its label, as its height includes the
    space below the descenders. */
void expectTextsFit (SettingsComponent& s, const juce::String& where)
{
    auto& look = s.getLookAndFeel();

    auto fits = [&] (const juce::String& what, const juce::Font& font, const juce::String& text, float room) {
        EXPECT_LE (font.getStringWidthFloat (text), room) << where << ": " << what << " \"" << text << "\"";
    };

    for (auto* label : { &s.settingsTitle, &s.analysisTitle, &s.displayTitle, &s.colourTitle, &s.scaleLabel,
                         &s.fftSizeLabel, &s.speedLabel, &s.minFreqLabel, &s.maxFreqLabel,
                         static_cast<juce::Label*> (&s.retinaLabel) })
    {
        const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
        const auto font = look.getLabelFont (*label);
        fits ("label", font, label->getText(), (float) room / 0.85f);
        EXPECT_LE (font.getHeight(), (float) label->getHeight() + 1.0f) << where << ": " << label->getText();
    }

    for (auto* bar : { &s.modeButtons, &s.drawModeButtons })
        for (int i = 0; i < bar->getNumButtons(); ++i)
        {
            auto& b = *bar->getButton (i);
            fits ("button", look.getTextButtonFont (b, b.getHeight()), b.getButtonText(), (float) b.getWidth() - 6.0f);
        }

    for (auto* box : { &s.fftSizeControl.getComboBox(), &s.freqScaleControl.getComboBox(), &s.colourMapControl.box })
        for (int i = 0; i < box->getNumItems(); ++i)
            fits ("box", look.getComboBoxFont (*box), box->getItemText (i), (float) box->getWidth() - 6.0f);
}

class SettingsPanelPictures : public testing::TestWithParam<std::pair<int, int>>
{
protected:
    void SetUp() override
    {
        processor = vk::test::makeProcessor();
        processor->prepareToPlay (44100.0, 512);
        editor = std::make_unique<vk::test::PanelTestEditor> (*processor, GetParam().first, GetParam().second);
        screen = std::make_unique<vk::test::OnScreen> (*editor);
        editor->settings.evenIntegerScaleChanged (nullptr, true); // show "2x" as well
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->settings.getLastSampleRate() == 44100.0; }));
    }

    void TearDown() override
    {
        screen.reset();
        editor.reset();
        processor.reset();
    }

    juce::String size() const { return juce::String (GetParam().first) + "x" + juce::String (GetParam().second); }

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<vk::test::PanelTestEditor> editor;
    std::unique_ptr<vk::test::OnScreen> screen;
};
} // namespace

TEST_P (SettingsPanelPictures, PanelTextsFitAndThePanelIsDrawn)
{
    auto& s = editor->settings;
    expectTextsFit (s, size());

    // The value texts at their widest.
    for (auto* control : { &s.minFreqSlider, &s.maxFreqSlider, &s.speedSlider, &s.floorSlider, &s.ceilingSlider })
    {
        auto& slider = control->getSlider();
        for (auto value : { slider.getMinimum(), slider.getMaximum() })
        {
            const auto text = slider.getTextFromValue (value);
            auto font = s.getLookAndFeel().getLabelFont (*dynamic_cast<juce::Label*> (slider.getChildComponent (0)));
            EXPECT_LE (font.getStringWidthFloat (text), (float) slider.getWidth() - 6.0f) << size() << " " << text;
        }
    }

    keep (picture (*editor, s.getBounds()), "settings-" + size());
}

TEST_P (SettingsPanelPictures, ColourPopupOpen)
{
    auto& s = editor->settings;
    vk::test::automate (*processor, "colourMap", 5.0f);
    const vk::test::XServerGrab grab; // nobody takes the focus while the popup is open
    screen->takeFocus();
    screen->click (s.colourMapControl.box);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findOpenMenu (*editor) != nullptr; }));
    pumpMessagesFor (100);

    auto* menu = findOpenMenu (*editor);
    ASSERT_NE (menu, nullptr) << "the popup closed by itself";
    juce::Array<ColourMapMenuItem*> items;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        if (auto* item = dynamic_cast<ColourMapMenuItem*> (&c))
            items.add (item);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (*menu);
    ASSERT_EQ (items.size(), 46);

    // The whole popup lies inside the window, every swatch in sight and every name fitting.
    EXPECT_TRUE (editor->getLocalBounds().contains (menu->getBounds())) << menu->getBounds().toString();
    for (auto* item : items)
    {
        EXPECT_TRUE (menu->getLocalBounds().contains (menu->getLocalArea (item, item->getLocalBounds())))
            << item->preview.nameLabel.getText();
        auto& label = item->preview.nameLabel;
        EXPECT_LE (label.getFont().getStringWidthFloat (label.getText()),
                   (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth())
            << size() << " " << label.getText();
    }

    keep (picture (*editor, editor->getLocalBounds()), "colour-popup-" + size());
}

TEST_P (SettingsPanelPictures, PresetsMenuOpen)
{
    // The factory's init preset is the current one: "Save Preset" shows disabled.
    const juce::File userFolder (processor->presetsManager.getFolders().userPresetsFolder);
    const juce::File initPreset (processor->presetsManager.getFolders().initPresetFile);
    for (auto name : { "Bass/Sub Bass.vkpreset", "Bass/Reese.vkpreset", "Wide Pad.vkpreset", "init.vkpreset" })
    {
        const auto f = userFolder.getChildFile (name);
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (processor->presetsManager.writePresetFile (f, false));
    }
    initPreset.getParentDirectory().createDirectory();
    ASSERT_TRUE (processor->presetsManager.writePresetFile (initPreset, false));

    auto& s = editor->settings;
    const vk::test::XServerGrab grab; // nobody takes the focus while the menu is open
    screen->takeFocus();
    screen->click (s.menuButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findOpenMenu (*editor) != nullptr; }));
    pumpMessagesFor (100);

    // Open the "Presets" sub-menu by pointing at it.
    auto* menu = findOpenMenu (*editor);
    ASSERT_NE (menu, nullptr) << "the menu closed by itself";
    EXPECT_TRUE (editor->getLocalBounds().contains (menu->getBounds())) << menu->getBounds().toString();
    const auto presetsRow = menu->getBounds().getY() + menu->getHeight() * 9 / 14;
    screen->move ({ menu->getBounds().getCentreX(), presetsRow }, {});
    pumpMessagesFor (250);

    keep (picture (*editor, editor->getLocalBounds()), "presets-menu-" + size());

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor (50);
    for (auto name : { "Bass", "Wide Pad.vkpreset", "init.vkpreset" })
        userFolder.getChildFile (name).deleteRecursively();
    initPreset.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (WindowSizes, SettingsPanelPictures,
                          testing::Values (std::make_pair (1050, 578), std::make_pair (1818, 1000)),
                          [] (const auto& sizes) { return std::to_string (sizes.param.first) + "x" + std::to_string (sizes.param.second); });
