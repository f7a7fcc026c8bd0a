// The plug-in in a host whose process writes decimals with a comma: this program is such a host
// (CommaLocaleHostMain.cpp sets the locale as GTK and Qt hosts do, from a German session). The
// built VST3 and LV2 bundles are loaded through JUCE's plug-in hosting; a state the host saves
// must come back whole in a new instance, and a preset the user picks from the window's presets
// menu must load.
#include "tests/host/EditorControlMap.h"
#include "tests/host/HostedPlugin.h"
#include "tests/host/HostedState.h"
#include "tests/host/PictureProbe.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/x11/XInputEvents.h"
#include "tests/support/x11/XWindowGrabber.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
using vk::test::HostedFormat;
using vk::test::HostedPlugin;
using vk::test::pumpMessagesFor;
using vk::test::pumpMessagesUntil;
using vk::test::HostedState::describeDifferences;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Generous: the host tests share a loaded machine with other builds.
constexpr int settleTimeoutMs = 10000;

/** The values the tests give the plug-in (decimals where a parameter has them). */
const auto& chosenValues = vk::test::HostedState::nonDefaultValues();

/** The parameter values of a host state (in each parameter's own range), by id. */
std::map<juce::String, double> parameterValuesIn (HostedFormat format, const juce::MemoryBlock& hostState)
{
    auto xml = vk::test::HostedState::readPluginXml (format, hostState);
    return xml != nullptr ? vk::test::HostedState::readParameterValues (*xml) : std::map<juce::String, double>();
}

/** The smallest rectangle holding every pixel that differs between two grabs of one size;
    empty when none does. */
juce::Rectangle<int> changedArea (const juce::Image& before, const juce::Image& after)
{
    if (! before.isValid() || before.getBounds() != after.getBounds() || before.getFormat() != after.getFormat())
        return {};

    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
    int left = before.getWidth(), top = before.getHeight(), right = 0, bottom = 0;

    for (int y = 0; y < before.getHeight(); ++y)
    {
        for (int x = 0; x < before.getWidth(); ++x)
        {
            if (std::memcmp (a.getPixelPointer (x, y), b.getPixelPointer (x, y), (size_t) a.pixelStride) != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }
        }
    }

    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

//==============================================================================
class CommaLocaleHostTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        // The whole point: without the comma, nothing here would test anything.
        ASSERT_EQ (vk::test::CommaLocale::checkInForce(), "");
        ASSERT_TRUE (grabber.isConnected() && input.isConnected()) << "these tests need an X display (DISPLAY)";

        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            input.moveTo ({ display->totalArea.getRight() - 1, display->totalArea.getBottom() - 1 });
    }

    std::string formatName() const { return vk::test::hostedFormatName (GetParam()); }

    std::unique_ptr<HostedPlugin> load()
    {
        auto plugin = std::make_unique<HostedPlugin> (GetParam(), sampleRate, blockSize, grabber);
        EXPECT_TRUE (plugin->isLoaded()) << formatName() << ": " << plugin->getError();
        return plugin->isLoaded() ? std::move (plugin) : nullptr;
    }

    /** Sets every parameter of the chosen values through the host, as automation does. */
    void setChosenValues (HostedPlugin& plugin) const
    {
        for (auto* p : plugin.getInstance().getParameters())
            if (const auto found = chosenValues.find (idOf (*p)); found != chosenValues.end())
                p->setValueNotifyingHost (normalised (*p, found->second));
    }

    /** The plug-in's parameter id of a host parameter: the host knows it by name. */
    static juce::String idOf (const juce::AudioProcessorParameter& p)
    {
        static const std::map<juce::String, juce::String> ids {
            { "Mode", "mode" },
            { "FFT Size", "fftSize" },
            { "HiDPI", "hiDPI" },
            { "Freeze", "freeze" },
            { "Draw Mode", "drawMode" },
            { "Floor Gain", "floor" },
            { "Ceiling Gain", "ceiling" },
            { "Min Freq", "minFreq" },
            { "Max Freq", "maxFreq" },
            { "Speed", "speed" },
            { "Show Ruler", "ruler" },
            { "Freq Scale", "freqScale" },
            { "Colour Map", "colourMap" },
        };
        const auto found = ids.find (p.getName (100));
        return found != ids.end() ? found->second : juce::String();
    }

    /** The host's normalised value for a value in the parameter's own range. */
    float normalised (const juce::AudioProcessorParameter& p, double value) const;

    /** The host's audio runs, so that an LV2 plug-in's parameter changes reach the host (LV2
        carries them in the audio callback), and the message thread has its turn. */
    static void runAudio (HostedPlugin& plugin)
    {
        auto& instance = plugin.getInstance();
        juce::AudioBuffer<float> buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            instance.processBlock (buffer, midi);
        }
        pumpMessagesFor (50);
    }

    static juce::MemoryBlock saveState (HostedPlugin& plugin)
    {
        juce::MemoryBlock state;
        plugin.getInstance().getStateInformation (state);
        return state;
    }

    vk::test::XWindowGrabber grabber;
    vk::test::XInputEvents input;
};

float CommaLocaleHostTest::normalised (const juce::AudioProcessorParameter& p, double value) const
{
    // The ranges as the plug-in declares them; choices and switches step through their entries.
    // An LV2 plug-in declares only a range's ends, so its host spreads the frequencies evenly.
    const auto id = idOf (p);
    if (id == "floor" || id == "ceiling")
        return (float) ((value + 140.0) / 140.0);
    if (id == "minFreq" || id == "maxFreq")
        return (float) std::pow (value / 100.0, GetParam() == HostedFormat::vst3 ? 0.30102998 : 1.0);
    if (id == "speed")
        return (float) (value / 100.0);

    const auto steps = p.getNumSteps();
    return steps > 1 ? (float) (value / (steps - 1)) : (float) value;
}
} // namespace

//==============================================================================
TEST_P (CommaLocaleHostTest, AStateTheHostSavedComesBackWhole)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    setChosenValues (*first);
    runAudio (*first);

    const auto state = saveState (*first);
    const auto saved = parameterValuesIn (GetParam(), state);
    ASSERT_EQ (describeDifferences (chosenValues, saved), "") << formatName() << ": the first instance did not take the chosen values";

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->getInstance().setStateInformation (state.getData(), (int) state.getSize());
    runAudio (*second);

    // Exactly what the first instance saved, and the host sees the same values.
    const auto savedAgain = saveState (*second);
    const auto firstXml = vk::test::HostedState::readPluginXml (GetParam(), state);
    const auto secondXml = vk::test::HostedState::readPluginXml (GetParam(), savedAgain);
    ASSERT_TRUE (firstXml != nullptr && secondXml != nullptr) << formatName();
    EXPECT_EQ (describeDifferences (saved, parameterValuesIn (GetParam(), savedAgain)), "") << formatName() << " in " << vk::test::CommaLocale::name;
    EXPECT_TRUE (secondXml->isEquivalentTo (firstXml.get(), false))
        << formatName() << ": saved\n"
        << firstXml->toString().toStdString() << "\nrestored and saved again\n"
        << secondXml->toString().toStdString();

    for (auto* p : second->getInstance().getParameters())
    {
        if (const auto id = idOf (*p); id.isNotEmpty())
        {
            EXPECT_NEAR (p->getValue(), normalised (*p, chosenValues.at (id)), 1.0e-5f) << formatName() << " " << id;
        }
    }
}

TEST_P (CommaLocaleHostTest, APresetChosenInTheWindowLoads)
{
    // A preset in the user's folder, as the plug-in writes one.
    const auto preset = vk::test::HostedState::makePluginXml (chosenValues);
    const auto presetsFolder = vk::test::getTestHome().getChildFile ("config/Vaskor/Nure/presets");
    ASSERT_TRUE (presetsFolder.createDirectory());
    const auto presetFile = presetsFolder.getChildFile ("Decimals.vkpreset");
    ASSERT_TRUE (preset.writeTo (presetFile));

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->openWindow ({ 0, 0 })) << formatName();
    const auto size = plugin->resizeEditor (1050, 578);
    const vk::test::ControlMap controls (size.getWidth(), size.getHeight());
    const auto onScreen = [&] (juce::Point<int> inEditor) { return input.toScreen (plugin->getWindow().getNativeWindow(), inEditor); };

    // The window is still (no audio plays, no hover fades) before each click, so that what
    // changes after it is what the click did.
    const auto waitUntilStill = [&] {
        auto last = plugin->grab();
        pumpMessagesUntil ([&] {
            pumpMessagesFor (150);
            auto now = plugin->grab();
            const auto still = changedArea (last, now).isEmpty();
            last = now;
            return still;
        },
                           settleTimeoutMs);
    };

    // Clicks as a user makes them: the pointer rests on the spot first, and a click the window
    // lets pass is made again. (JUCE also asks the X server for the pointer's real buttons, which
    // a sent event leaves up, and now and then takes a sent click for none.)
    const auto clickUntil = [&] (juce::Point<int> at, auto done) {
        input.moveTo (onScreen (at));
        waitUntilStill();
        for (int click = 0; click < 5; ++click)
        {
            input.click (onScreen (at), 1);
            if (pumpMessagesUntil (done, 2000))
            {
                waitUntilStill();
                return true;
            }
        }
        return false;
    };
    const auto saveGrab = [&] (const char* name) {
        return vk::test::PictureProbe::save (plugin->grab(), "comma-locale-" + juce::String (name) + "-" + juce::String (formatName()), true);
    };

    // The settings panel, the presets menu, its submenu of the user's presets, the one preset in
    // it. Each opens inside the editor, where nothing else moves (no audio plays), so each shows
    // as the area that changed.
    auto before = plugin->grab();
    ASSERT_TRUE (clickUntil (controls.settingsButton(), [&] { return changedArea (before, plugin->grab()).getWidth() > controls.panel / 2; }))
        << formatName() << ": no settings panel; " << saveGrab ("no-panel");

    before = plugin->grab();
    const auto menuShows = [&] { return changedArea (before, plugin->grab()).getBottom() > controls.presetsButton().y + 40; };
    ASSERT_TRUE (clickUntil (controls.presetsButton(), menuShows)) << formatName() << ": no presets menu below its button; " << saveGrab ("no-menu");
    const auto menu = changedArea (before, plugin->grab());

    // The submenu opens when the pointer rests on its item: the pointer goes down the menu (its
    // right edge is the rightmost change) until something opens beside it. A click on another
    // item would carry that item out.
    const auto besideMenu = juce::Rectangle<int>::leftTopRightBottom (menu.getRight(), 0, size.getWidth(), size.getHeight());
    juce::Rectangle<int> submenu;
    before = plugin->grab();
    for (int y = menu.getY() + 3; y < menu.getBottom() && submenu.isEmpty(); y += 6)
    {
        input.moveTo (onScreen ({ menu.getRight() - 30, y }));
        waitUntilStill();
        submenu = changedArea (before, plugin->grab()).getIntersection (besideMenu);
    }
    ASSERT_FALSE (submenu.isEmpty()) << formatName() << ": no submenu of presets beside the menu " << menu.toString() << "; " << saveGrab ("no-submenu");

    // The preset's item is lit while the pointer rests on it; a click it takes closes the menus.
    input.moveTo (onScreen (submenu.getCentre()));
    waitUntilStill();
    const auto withSubmenu = plugin->grab();
    ASSERT_TRUE (clickUntil (submenu.getCentre(), [&] { return ! changedArea (withSubmenu, plugin->grab()).getIntersection (submenu).isEmpty(); }))
        << formatName() << ": the preset's item took no click; " << saveGrab ("preset-item");

    std::string differences;
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        differences = describeDifferences (chosenValues, parameterValuesIn (GetParam(), saveState (*plugin)));
        return differences.empty();
    },
                                    settleTimeoutMs))
        << formatName() << " in " << vk::test::CommaLocale::name << ": the preset's values did not come\n"
        << differences << "; " << saveGrab ("preset-loaded");

    plugin->closeWindow();
}

// A VST3 host asks the plug-in to read and write a value's text (an LV2 host does it itself).
TEST (CommaLocaleVst3Host, TypedValuesAreReadWithThePoint)
{
    ASSERT_EQ (vk::test::CommaLocale::checkInForce(), "");

    juce::String error;
    auto first = vk::test::loadHostedPlugin (HostedFormat::vst3, sampleRate, blockSize, error);
    ASSERT_NE (first, nullptr) << error;

    juce::AudioProcessorParameter* floor = nullptr;
    for (auto* p : first->getParameters())
        if (p->getName (100) == "Floor Gain")
            floor = p;
    ASSERT_NE (floor, nullptr);

    // The gain field takes a typed magnitude as attenuation and reads up to the first character
    // that is not part of a plain number; text without a number reads 0 dB.
    const auto decibels = [] (float normalisedValue) { return normalisedValue * 140.0f - 140.0f; };
    EXPECT_NEAR (decibels (floor->getValueForText ("-40.25")), -40.25f, 1.0e-4f);
    EXPECT_NEAR (decibels (floor->getValueForText ("40.25 dB")), -40.25f, 1.0e-4f);
    EXPECT_NEAR (decibels (floor->getValueForText ("-40,25")), -40.0f, 1.0e-4f);
    EXPECT_NEAR (decibels (floor->getValueForText ("nan")), 0.0f, 1.0e-4f);
    EXPECT_EQ (floor->getText ((-40.25f + 140.0f) / 140.0f, 100), "-40");

    // What a user typed stays a value a saved state can carry: "nan" became 0 dB, and a new
    // instance restores it.
    floor->setValueNotifyingHost (floor->getValueForText ("nan"));
    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = vk::test::loadHostedPlugin (HostedFormat::vst3, sampleRate, blockSize, error);
    ASSERT_NE (second, nullptr) << error;
    second->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (parameterValuesIn (HostedFormat::vst3, state)["floor"], 0.0);
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (parameterValuesIn (HostedFormat::vst3, restored)["floor"], 0.0);
}

INSTANTIATE_TEST_SUITE_P (Formats, CommaLocaleHostTest, testing::Values (HostedFormat::vst3, HostedFormat::lv2),
                          [] (const testing::TestParamInfo<HostedFormat>& paramInfo) { return vk::test::hostedFormatName (paramInfo.param); });
