// Typing a value into the settings panel's fields of a window a host embeds, when the window's
// keyboard focus comes and goes as hosts make it come and go: a host that activates its own
// window as the user clicks into the plug-in's (Qtractor, jalv) takes the X input focus for
// itself just after the plug-in took it for the clicked field; the plug-in takes it back for the
// text field the click opens, and the window system reports the window's loss and its gain
// only afterwards. The test makes the window's peer hear those reports in that order (what
// JUCE's X11 event handlers call for them), with the window embedded in a bare X window of a
// "host". Keys reach the window through its peer, as X key events do.
#include "processor/Params.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/X11TestWindows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace vk::nure
{
namespace
{
/** The text box of a slider control's slider: where a double click opens the text field. */
juce::Label* textBoxOf (pluginCore::PluginSliderControl& control)
{
    for (auto* child : control.getSlider().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

void type (juce::ComponentPeer& peer, const juce::String& text)
{
    for (auto c : text)
        peer.handleKeyPress (juce::KeyPress (c, {}, c));
    peer.handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace

TEST (TypingInTheWindow, AFieldOpenedWhileTheWindowRegainsTheFocusGetsTheKeys)
{
    ASSERT_TRUE (test::x11::isAvailable()) << "this test needs an X display (DISPLAY)";

    struct Case
    {
        const char* field;
        pluginCore::PluginSliderControl SettingsComponent::*control;
        const juce::ParameterID& parameter;
        const char* typed;
        float expected;
    };
    // What a user types over the value the double click selects (the floor takes a typed
    // magnitude as attenuation).
    const Case cases[] = { { "Speed", &SettingsComponent::speedSlider, ParameterIDs::speed, "45", 45.0f },
                           { "the floor", &SettingsComponent::floorSlider, ParameterIDs::floor, "60", -60.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        auto processor = test::makeOfflineProcessor();
        test::OpenEditor editor (*processor);

        const auto hostWindow = test::x11::createBareWindow ({ 40, 40, editor->getWidth(), editor->getHeight() });
        editor->addToDesktop (0, reinterpret_cast<void*> ((juce::pointer_sized_uint) hostWindow));
        editor->setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return editor->isShowing(); }));
        auto& peer = *editor->getPeer();
        test::DesktopMouse mouse (*editor);

        auto& sideBarButton = editor->getMainComponent().getSideBar().getSettingsButton();
        mouse.click (sideBarButton, sideBarButton.getLocalBounds().getCentre());
        auto& settings = editor->getMainComponent().getSettings();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return settings.isShowing(); })) << "the settings panel did not open";

        auto* field = textBoxOf (settings.*(c.control));
        ASSERT_NE (field, nullptr);
        const auto centre = field->getLocalBounds().getCentre();

        // The user double-clicks the field. Its first press gives it the keyboard focus; the
        // host then takes the window system's focus for its own window, and the plug-in's
        // window hears that it lost it. The release opens the text field (a click edits the
        // value), which takes the focus back; the second click selects the value in it (here
        // a double click on the text field makes that selection). Only now does the report
        // arrive that the window has the focus again.
        mouse.press (*field, centre);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return field->hasKeyboardFocus (false); })) << "the press gave the field no focus";
        peer.handleFocusLoss();
        mouse.release (*field, centre);
        auto* textField = field->getCurrentTextEditor();
        ASSERT_NE (textField, nullptr) << "the click opened no text field";
        mouse.doubleClick (*textField, textField->getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);
        peer.handleFocusGain();

        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ (focused, textField) << "the keys go to "
                                       << (focused == field     ? "the field's label, behind its open text field"
                                           : focused == nullptr ? "nothing"
                                                                : typeid (*focused).name());

        type (peer, c.typed);
        auto* parameter = processor->apvts.getParameter (c.parameter.getParamID());
        const auto value = [parameter] { return parameter->convertFrom0to1 (parameter->getValue()); };
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return std::abs (value() - c.expected) < 0.01f; }, 3000))
            << "typing " << c.typed << " left the parameter at " << value();

        editor->removeFromDesktop();
        test::x11::destroyWindow (hostWindow);
    }
}

// A user double-clicks the floor's field, which reads "-100 dB", and types a new floor with its
// minus sign: the double click selects the whole value, as the click that opens the field does,
// so the typed text replaces all of it. (A text field's own double click selects a word: "100"
// alone, which made "--60 dB" of it, and that read as no number at all.)
TEST (TypingInTheWindow, ADoubleClickSelectsTheWholeValueSoATypedSignedNumberReplacesIt)
{
    ASSERT_TRUE (test::x11::isAvailable()) << "this test needs an X display (DISPLAY)";

    auto processor = test::makeOfflineProcessor();
    test::OpenEditor editor (*processor);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return editor->isShowing(); }));
    auto& peer = *editor->getPeer();
    test::DesktopMouse mouse (*editor);

    auto& sideBarButton = editor->getMainComponent().getSideBar().getSettingsButton();
    mouse.click (sideBarButton, sideBarButton.getLocalBounds().getCentre());
    auto& settings = editor->getMainComponent().getSettings();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return settings.isShowing(); })) << "the settings panel did not open";

    auto* field = textBoxOf (settings.floorSlider);
    ASSERT_NE (field, nullptr);
    ASSERT_EQ (field->getText(), "-100 dB");

    // Where a user aims: the middle of the field, which is on the digits.
    mouse.doubleClick (*field, field->getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);

    auto* textField = field->getCurrentTextEditor();
    ASSERT_NE (textField, nullptr) << "the double click opened no text field";
    EXPECT_EQ (textField->getHighlightedText(), juce::String ("-100 dB"));

    if (const auto* dir = std::getenv ("NURE_SCREENSHOT_DIR"))
    {
        const auto file = juce::File (dir).getChildFile ("floor-field-after-double-click.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (settings.createComponentSnapshot (settings.floorSlider.getBounds().expanded (20), true, 4.0f), out);
    }

    type (peer, "-60");
    const auto floor = [&] { return processor->apvts.getRawParameterValue (ParameterIDs::floor.getParamID())->load(); };
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return floor() == -60.0f; }, 3000))
        << "typing -60 left the floor at " << floor() << " dB";
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return field->getText() == "-60 dB"; }, 3000)) << field->getText();

    editor->removeFromDesktop();
}
} // namespace vk::nure
