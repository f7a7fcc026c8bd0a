#include "framework/gui/editor/PluginEditor.h"
#include "framework/GlobalSettingsIDs.h"
#include "framework/gui/controls/PluginSliderControl.h"
#include "framework/gui/controls/PluginToggleControl.h"
#include "framework/gui/editor/ChangeLogColourIds.h"
#include "framework/gui/look/LookAndFeel.h"
#include "framework/platform/PlatformLauncher.h"
#include "tests/framework/StateTestProcessor.h"
#include "tests/framework/gui/editor/HeldClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/x11/DesktopMouse.h"
#include "tests/support/x11/ForeignWindows.h"
#include "tests/support/x11/X11TestWindows.h"
#include "tests/support/x11/XServerGrab.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>

#include <unistd.h>

namespace vk::pluginCore
{
namespace
{
using test::pumpMessagesFor;
using test::pumpMessagesUntil;
namespace ids = GlobalSettingsIDs;
namespace x11 = vk::test::x11;

constexpr juce::int64 dayMs = 86'400'000;

/** A processor whose release-notes address is the loopback test server. */
class EditorTestProcessor : public test::StateTestProcessor
{
public:
    juce::String releaseNotesURL { "http://127.0.0.1:9/releaseNotes/nure" };
    juce::String productPageURL { "https://www.vaskor.invalid/nure" };

    juce::String getReleaseNotesURL() override { return releaseNotesURL; }
    juce::String getProductPageURL() override { return productPageURL; }
};

/** The editor base with a fixed or free aspect ratio and, optionally, a display user area of
    the test's choosing (std::nullopt: the real one). */
class TestEditor : public PluginEditor
{
public:
    TestEditor (PluginProcessor& p, double aspect, std::optional<juce::Rectangle<int>> area = std::nullopt)
        : PluginEditor (p), aspectRatio (aspect), userArea (area)
    {
        addAndMakeVisible (child);
        child.setComponentID ("speed");
    }

    ~TestEditor() override { processor.editorBeingDeleted (this); }

    SizeLimits getEditorSizeLimits() override { return { 100, 100, 10000, 10000 }; }
    double getFixedAspectRatio() override { return aspectRatio; }

    juce::Rectangle<int> getUserAreaOfEditorDisplay() const override
    {
        return userArea.has_value() ? *userArea : PluginEditor::getUserAreaOfEditorDisplay();
    }

    void paint (juce::Graphics&) override { ++paints; }

    double aspectRatio;
    std::optional<juce::Rectangle<int>> userArea;
    juce::TextButton child { "child" };
    int paints = 0; // how often its window has painted it
};

/** Two monitors side by side (or none), in place of the real ones while it lives. */
class ScopedFakeDisplays
{
public:
    explicit ScopedFakeDisplays (std::vector<juce::Rectangle<int>> userAreas)
    {
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        saved = displays.displays;
        displays.displays.clearQuick();

        for (const auto& area : userAreas)
        {
            juce::Displays::Display d;
            d.totalArea = d.userArea = area;
            d.topLeftPhysical = area.getTopLeft();
            d.scale = 1.0;
            d.dpi = 96.0;
            d.isMain = displays.displays.isEmpty();
            displays.displays.add (d);
        }
    }

    ~ScopedFakeDisplays()
    {
        const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays = saved;
    }

private:
    juce::Array<juce::Displays::Display> saved;
};

class PluginEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto& settings = processor.globalSettings.getTree();
        for (const auto& key : { ids::defaultWidth, ids::defaultHeight, ids::lastVersionCheck, ids::lastChangeLogTime })
            settings.removeProperty (key, nullptr);

        // No automatic check unless a test asks for one.
        settings.setProperty (ids::checkForUpdates, "0", nullptr);
    }

    juce::var setting (const juce::Identifier& key) const { return processor.globalSettings.getTree().getProperty (key); }

    std::unique_ptr<TestEditor> openEditor (double aspect, std::optional<juce::Rectangle<int>> area = std::nullopt)
    {
        auto editor = std::make_unique<TestEditor> (processor, aspect, area);
        editor->initialiseEditor();
        return editor;
    }

    EditorTestProcessor processor;
};

TEST_F (PluginEditorTest, FreshSettingsOpenAtTheDefaultSizeWithTheHeightFollowingTheRatio)
{
    auto free = openEditor (0.0, juce::Rectangle<int> (0, 0, 1920, 1080));
    EXPECT_EQ (free->getBounds().getWidth(), 1050);
    EXPECT_EQ (free->getBounds().getHeight(), 900);
    free.reset();

    processor.editorWidth = processor.editorHeight = -1;
    auto fixed = openEditor (1.818, juce::Rectangle<int> (0, 0, 1920, 1080));
    EXPECT_EQ (fixed->getWidth(), 1050);
    EXPECT_EQ (fixed->getHeight(), 578);

    // Opening records the size in the processor only, never as the default for new instances.
    EXPECT_EQ (processor.editorWidth, 1050);
    EXPECT_EQ (processor.editorHeight, 578);
    EXPECT_TRUE (setting (ids::defaultWidth).isVoid());
    EXPECT_TRUE (setting (ids::defaultHeight).isVoid());
}

TEST_F (PluginEditorTest, TheStoredSizeIsReusedAndTheFirstUserResizeBecomesTheDefault)
{
    processor.globalSettings.getTree().setProperty (ids::defaultWidth, "1200", nullptr);
    processor.globalSettings.getTree().setProperty (ids::defaultHeight, "700", nullptr);
    {
        auto editor = openEditor (0.0, juce::Rectangle<int> (0, 0, 1920, 1080));
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));
    }

    // The instance's own size wins over the default.
    processor.editorWidth = 800;
    processor.editorHeight = 500;
    auto editor = openEditor (0.0, juce::Rectangle<int> (0, 0, 1920, 1080));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 800, 500));
    EXPECT_EQ (setting (ids::defaultWidth).toString(), "1200");

    editor->setSize (900, 600);
    EXPECT_EQ (setting (ids::defaultWidth).toString(), "900");
    EXPECT_EQ (setting (ids::defaultHeight).toString(), "600");
    EXPECT_EQ (processor.editorWidth, 900);
    EXPECT_EQ (processor.editorHeight, 600);

    const auto s = juce::roundToInt (600 * 0.05);
    EXPECT_EQ (editor->getResizerCorner()->getBounds(), juce::Rectangle<int> (900 - s, 600 - s, s, s));
}

TEST_F (PluginEditorTest, ASizeBeyondTheDisplayIsFittedInsideIt)
{
    struct Case
    {
        double aspect;
        int width, height;
        juce::Rectangle<int> userArea;
        int expectedWidth, expectedHeight, expectedMaxHeight;
    };

    const Case cases[] = {
        { 0.0, 1200, 500, { 0, 0, 1024, 768 }, 1014, 500, 678 },     // wider: W - 10, height kept
        { 0.0, 1200, 900, { 0, 0, 1024, 768 }, 1014, 668, 678 },     // wider and taller: H - 100
        { 0.0, 1200, 700, { 0, 0, 1024, 768 }, 1014, 668, 678 },     // above the height cap: H - 100
        { 1.818, 1200, 660, { 0, 0, 1024, 768 }, 1014, 558, 678 },   // 1014 / 1.818
        { 0.0, 900, 800, { 0, 0, 1920, 1040 }, 900, 800, 950 },      // fits: unchanged
        { 1.818, 2400, 1320, { 0, 0, 1920, 1080 }, 1782, 980, 990 }, // 1910 x 1051, then (H - 100) x 1.818
    };

    for (const auto& c : cases)
    {
        processor.editorWidth = c.width;
        processor.editorHeight = c.height;
        auto editor = openEditor (c.aspect, c.userArea);
        const auto tag = juce::String (c.width) + "x" + juce::String (c.height) + " on " + c.userArea.toString();

        EXPECT_EQ (editor->getWidth(), c.expectedWidth) << tag;
        EXPECT_EQ (editor->getHeight(), c.expectedHeight) << tag;
        EXPECT_EQ (editor->getSizeConstrainer().getMaximumHeight(), c.expectedMaxHeight) << tag;
        EXPECT_EQ (editor->getSizeConstrainer().getMaximumWidth(), c.userArea.getWidth()) << tag;
        EXPECT_EQ (processor.editorWidth, c.expectedWidth) << tag;
        EXPECT_EQ (processor.editorHeight, c.expectedHeight) << tag;

        // Whatever this check accepts, the constrainer (the host's resizes) accepts too.
        auto bounds = editor->getBounds();
        editor->getSizeConstrainer().checkBounds (bounds, bounds, juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                                                  false, false, false, false);
        EXPECT_EQ (bounds.getHeight(), editor->getHeight()) << tag;
    }
}

TEST_F (PluginEditorTest, AHostResizeBeyondTheDisplayIsClampedAndNoDisplayKeepsTheSize)
{
    auto editor = openEditor (0.0, juce::Rectangle<int> (0, 0, 1024, 768));
    editor->setSize (3000, 2000);
    EXPECT_EQ (editor->getWidth(), 1014);
    EXPECT_EQ (editor->getHeight(), 668);

    editor->userArea = juce::Rectangle<int>();
    editor->setSize (3000, 2000);
    EXPECT_EQ (editor->getWidth(), 3000);
    EXPECT_EQ (editor->getHeight(), 2000);
}

TEST_F (PluginEditorTest, TheDisplayTheEditorIsOnCapsTheSize)
{
    const ScopedFakeDisplays displays ({ { 0, 0, 1920, 1080 }, { 1920, 0, 1024, 768 } });

    auto editor = std::make_unique<TestEditor> (processor, 0.0);
    editor->setBounds (100, 100, 800, 600);
    EXPECT_EQ (editor->getUserAreaOfEditorDisplay(), juce::Rectangle<int> (0, 0, 1920, 1080));

    editor->setTopLeftPosition (2000, 100);
    EXPECT_EQ (editor->getUserAreaOfEditorDisplay(), juce::Rectangle<int> (1920, 0, 1024, 768));

    editor->setSize (1200, 700);
    EXPECT_EQ (editor->getWidth(), 1014);
    EXPECT_EQ (editor->getHeight(), 668);

    const ScopedFakeDisplays none ({});
    EXPECT_TRUE (editor->getUserAreaOfEditorDisplay().isEmpty());
    editor->setSize (1200, 700);
    EXPECT_EQ (editor->getWidth(), 1200);
}

//==============================================================================
/** An editor alone in a window of its own on the desktop, in front and holding the keyboard
    focus, with its move detector polled by hand; popup menus open inside it, as the plug-in's
    menus open inside its window. */
class PluginEditorMenuTest : public PluginEditorTest
{
protected:
    void SetUp() override
    {
        PluginEditorTest::SetUp();
        ASSERT_TRUE (x11::isAvailable()) << "window tests need an X display";

        editor = openEditor (0.0, juce::Rectangle<int> (0, 0, 1920, 1080));
        editor->setSize (600, 400);
        editor->setTopLeftPosition (100, 100);
        editor->addToDesktop (0);
        editor->setVisible (true);
        x11::sync();

        detector().stopTimer();
        detector().timerCallback(); // takes in where the window is now

        ASSERT_TRUE (vk::test::bringToFront (*editor));
        editor->setWantsKeyboardFocus (true);
        editor->grabKeyboardFocus();
        ASSERT_TRUE (editor->hasKeyboardFocus (false));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (20);
        editor.reset();
        PluginEditorTest::TearDown();
    }

    PluginMoveDetector& detector() { return *editor->getMoveDetector(); }

    /** A menu window among the editor's children that is still showing. */
    bool isMenuOpen() const
    {
        for (auto* child : editor->getChildren())
            if (juce::String (typeid (*child).name()).contains ("MenuWindow") && child->isVisible())
                return true;
        return false;
    }

    void openMenu()
    {
        juce::PopupMenu menu;
        menu.addItem (1, "One");
        menu.addItem (2, "Two");
        menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (editor.get()).withTargetScreenArea (editor->localAreaToGlobal (juce::Rectangle<int> (50, 50, 10, 10))));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return isMenuOpen(); }, 3000));
    }

    x11::ErrorCounter errors;
    std::unique_ptr<TestEditor> editor;
};

// Each check looks right after the event, before the message loop runs again: JUCE's menus
// also close by themselves a little later when their process loses the front.
TEST_F (PluginEditorMenuTest, MenusCloseOnAnAcceptedResize)
{
    const vk::test::XServerGrab grab; // nobody takes the focus while a menu is open
    openMenu();
    detector().timerCallback();
    EXPECT_TRUE (isMenuOpen()) << "nothing happened yet";

    editor->setSize (640, 420);
    ASSERT_EQ (editor->getWidth(), 640);
    EXPECT_FALSE (isMenuOpen());
}

TEST_F (PluginEditorMenuTest, MenusCloseWhenTheEditorLosesTheFocus)
{
    const vk::test::XServerGrab grab;
    openMenu();

    editor->child.setWantsKeyboardFocus (true);
    editor->child.grabKeyboardFocus();
    ASSERT_FALSE (editor->hasKeyboardFocus (false));
    EXPECT_FALSE (isMenuOpen());
}

TEST_F (PluginEditorMenuTest, MenusCloseWhenTheHostWindowMoves)
{
    const vk::test::XServerGrab grab;
    openMenu();

    editor->setTopLeftPosition (130, 110);
    x11::sync();
    EXPECT_TRUE (isMenuOpen()) << "seen on the detector's next tick";
    detector().timerCallback();
    EXPECT_FALSE (isMenuOpen());
}

TEST_F (PluginEditorMenuTest, MenusCloseWhenAnotherApplicationComesToTheFront)
{
    const vk::test::XServerGrab grab;
    const auto otherApplication = x11::createBareWindow ({ 900, 100, 200, 200 });
    x11::setProcessId (otherApplication, (long) ::getpid() + 1);
    openMenu();

    {
        const x11::ActiveWindowScope activeWindowScope;
        x11::setActiveWindow (otherApplication);
        detector().timerCallback();
        EXPECT_FALSE (isMenuOpen());
    }

    detector().timerCallback(); // this process in front again: nothing more to close
    x11::destroyWindow (otherApplication);
}

TEST_F (PluginEditorTest, ASizeIsStoredOnlyOnceTheWindowShowsAllOfIt)
{
    // A plug-in wrapper's window holds the editor; a host follows the editor's own resizes
    // only later (or not at all).
    auto editor = openEditor (0.0, juce::Rectangle<int> (0, 0, 1920, 1080));
    juce::Component wrapper;
    wrapper.setSize (editor->getWidth(), editor->getHeight());
    wrapper.addAndMakeVisible (*editor);

    editor->setSize (1200, 800);
    EXPECT_EQ (processor.editorWidth, 1050) << "stored before the window showed it";
    EXPECT_TRUE (setting (ids::defaultWidth).isVoid());

    wrapper.setSize (1200, 800);
    EXPECT_EQ (processor.editorWidth, 1200);
    EXPECT_EQ (processor.editorHeight, 800);
    EXPECT_EQ (setting (ids::defaultWidth).toString(), "1200");
    EXPECT_EQ (setting (ids::defaultHeight).toString(), "800");

    // The window growing further stores nothing new; a size imposed inside it is shown at once.
    wrapper.setSize (1300, 850);
    EXPECT_EQ (setting (ids::defaultWidth).toString(), "1200");
    editor->getSizeConstrainer().setBoundsForComponent (editor.get(), { 0, 0, 1300, 850 }, false, false, false, false);
    EXPECT_EQ (setting (ids::defaultWidth).toString(), "1300");
    EXPECT_EQ (setting (ids::defaultHeight).toString(), "850");
}

TEST_F (PluginEditorTest, TheWindowItIsEmbeddedInOffersTheEditorsOwnSizes)
{
    ASSERT_TRUE (vk::test::x11::isAvailable()) << "window tests need an X display";
    const vk::test::x11::ErrorCounter errors; // JUCE's own without a window manager

    auto editor = openEditor (1.818, juce::Rectangle<int> (0, 0, 1920, 1080));
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (1050, 578));

    // As a plug-in wrapper does: the editor goes into a component that is then put on the
    // desktop, shown, and first painted (JUCE rewrites a new window's size hints then).
    juce::Component wrapper;
    wrapper.setBounds (100, 100, 1050, 578);
    wrapper.addAndMakeVisible (*editor);
    wrapper.setVisible (false);
    wrapper.addToDesktop (0);
    wrapper.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->paints > 0; })) << "the window was never painted";
    vk::test::handlePendingMessages();
    vk::test::x11::sync();

    // Smallest: 100 rows high, so 181 wide (181 / 1.818 = 99.6 rounds to 100, 180 to 99).
    // Largest: within 1920 x (1080 - 90); 1800 / 1.818 = 990.1.
    const auto window = vk::test::x11::nativeWindowOf (wrapper);
    auto hints = vk::test::x11::readSizeHints (window);
    EXPECT_EQ (hints.minimum.toString(), "0 0 181 100");
    EXPECT_EQ (hints.maximum.toString(), "0 0 1800 990");
    EXPECT_EQ (hints.base.toString(), "0 0 1050 578");

    // JUCE rewrites the hints whenever it moves or resizes the window: they come back at once,
    // and a host reading them on its own connection as soon as the change has returned (with
    // nothing flushing ours in between) sees the editor's limits, never JUCE's size-only hints.
    vk::test::ForeignWindows host;
    wrapper.setBounds (120, 90, 900, 500);
    EXPECT_EQ (host.describeSizeHints (window), "size hints: minimum 181x100, maximum 1800x990, base 1050x578");

    editor->getSizeConstrainer().setBoundsForComponent (editor.get(), { 0, 0, 900, 500 }, false, false, false, false);
    vk::test::x11::sync();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (900, 495));
    EXPECT_EQ (vk::test::x11::readSizeHints (window).base.toString(), "0 0 900 495");

    // A free ratio (clean view) has its own smallest size.
    editor->aspectRatio = 0.0;
    editor->getSizeConstrainer().setFixedAspectRatio (0.0);
    editor->updateHostSizeHints();
    vk::test::x11::sync();
    EXPECT_EQ (vk::test::x11::readSizeHints (window).minimum.toString(), "0 0 100 100");

    wrapper.removeChildComponent (editor.get());
}

TEST_F (PluginEditorTest, AWindowTheHostEnlargesShowsTheEditorsBackgroundBeforeItIsPainted)
{
    ASSERT_TRUE (vk::test::x11::isAvailable()) << "window tests need an X display";
    const vk::test::x11::ErrorCounter errors; // JUCE's own without a window manager

    auto editor = openEditor (1.818, juce::Rectangle<int> (0, 0, 1920, 1080));
    const juce::Colour background (0xff123456);
    editor->setColour (juce::ResizableWindow::backgroundColourId, background);

    juce::Component wrapper;
    wrapper.setBounds (100, 100, 1050, 578);
    wrapper.addAndMakeVisible (*editor);
    wrapper.addToDesktop (0);
    wrapper.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->paints > 0; })) << "the window was never painted";
    vk::test::handlePendingMessages();

    // The host makes the window larger; no message is handled before the screen is read, so
    // nothing of ours has painted the new part yet.
    const auto window = vk::test::x11::nativeWindowOf (wrapper);
    vk::test::x11::resizeWindow (window, 1300, 700);

    for (const auto point : { juce::Point<int> (1200, 300), juce::Point<int> (500, 650), juce::Point<int> (1299, 699) })
        EXPECT_EQ (vk::test::x11::pixelAt (window, point.x, point.y).toString(), background.toString()) << point.toString();

    wrapper.removeChildComponent (editor.get());
}

TEST_F (PluginEditorTest, DraggingTheCornerFollowsThePointer)
{
    ASSERT_TRUE (vk::test::x11::isAvailable()) << "window tests need an X display";
    const vk::test::x11::ErrorCounter errors; // JUCE's own without a window manager

    auto editor = openEditor (1.818, juce::Rectangle<int> (0, 0, 1920, 1080));
    juce::Component window;
    window.setBounds (0, 0, 1600, 900);
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->paints > 0; })) << "the window was never painted";

    // The pointer goes 500 right and 122 down: the width follows it (it changed more for the
    // ratio) and the height follows the width, 1550 / 1.818 = 852.6. A size imposed so would
    // get 1273 x 700 instead.
    // (The gesture is given in the window's coordinates: the corner moves with the editor.)
    auto* corner = editor->getResizerCorner();
    ASSERT_NE (corner, nullptr);
    const auto grip = window.getLocalPoint (corner, corner->getLocalBounds().getCentre());
    {
        vk::test::DesktopMouse mouse (window);
        mouse.click (window, grip, juce::ModifierKeys::leftButtonModifier, { 500, 122 });
    }

    EXPECT_EQ (editor->getBounds().toString(), "0 0 1550 853");
    window.removeChildComponent (editor.get());
}

TEST_F (PluginEditorTest, OnlyADragOfItsOwnResizersMakesAnEditorFollowThePointer)
{
    ASSERT_TRUE (vk::test::x11::isAvailable()) << "window tests need an X display";
    const vk::test::x11::ErrorCounter errors; // JUCE's own without a window manager

    // Two instances' editors in one process, each in a window of its own; the first window also
    // has a border the user can drag, as a stand-alone window has. While the user drags one of
    // them, the host gives an editor 1550 x 700. A host's size gets the largest editor of the
    // ratio inside it: 1273 x 700 (1273 / 1.818 = 700.2). Only a drag of a resizer of that
    // editor (its corner, the border of its window) follows the pointer's rule instead, which
    // keeps the width that changed more: 1550 x 853 (1550 / 1.818 = 852.6).
    EditorTestProcessor secondProcessor;
    const juce::Rectangle<int> display (0, 0, 1920, 1080);
    auto first = openEditor (1.818, display);
    auto second = std::make_unique<TestEditor> (secondProcessor, 1.818, display);
    second->initialiseEditor();

    enum class Dragged
    {
        firstCorner,
        firstWindowsBorder
    };

    struct Case
    {
        const char* name;
        Dragged dragged;
        bool resizeFirst; // else the second editor
        const char* expected;
    };

    const Case cases[] = {
        { "the first editor's corner dragged, the second resized", Dragged::firstCorner, false, "0 0 1273 700" },
        { "the first window's border dragged, the second resized", Dragged::firstWindowsBorder, false, "0 0 1273 700" },
        { "the first window's border dragged, the first resized", Dragged::firstWindowsBorder, true, "0 0 1550 853" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        first->setSize (1050, 578);
        second->setSize (1050, 578);

        juce::Component firstWindow, secondWindow;
        juce::ResizableBorderComponent border (&firstWindow, nullptr);
        firstWindow.setBounds (100, 100, 1400, 800);
        firstWindow.addAndMakeVisible (*first);
        firstWindow.addAndMakeVisible (border);
        border.setBounds (firstWindow.getLocalBounds());
        const auto paintsBefore = first->paints;
        firstWindow.addToDesktop (0);
        firstWindow.setVisible (true);
        secondWindow.setSize (1600, 900);
        secondWindow.addAndMakeVisible (*second);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return first->paints > paintsBefore; })) << "the window was never painted";

        auto* corner = first->getResizerCorner();
        const auto start = c.dragged == Dragged::firstCorner ? firstWindow.getLocalPoint (corner, corner->getLocalBounds().getCentre())
                                                             : firstWindow.getLocalBounds().getBottomRight() - juce::Point<int> (2, 2);
        {
            vk::test::DesktopMouse mouse (firstWindow);
            mouse.press (firstWindow, start);
            mouse.dragTo (firstWindow, start + juce::Point<int> (50, 27));

            if (c.dragged == Dragged::firstCorner)
                ASSERT_EQ (first->getLocalBounds().toString(), "0 0 1100 605") << "the drag did not take the corner";
            else
                ASSERT_EQ (firstWindow.getLocalBounds().toString(), "0 0 1450 827") << "the drag did not take the border";

            // As a plug-in wrapper passes on the host's size: edges that changed count as stretched.
            auto& resized = c.resizeFirst ? *first : *second;
            resized.setBoundsConstrained ({ 0, 0, 1550, 700 });
            EXPECT_EQ (resized.getLocalBounds().toString(), c.expected);

            mouse.release (firstWindow, start + juce::Point<int> (50, 27));
        }

        firstWindow.removeChildComponent (first.get());
        secondWindow.removeChildComponent (second.get());
    }
}

TEST_F (PluginEditorTest, TheHintsAreInTheWindowsOwnPixelsAtEveryHostScale)
{
    ASSERT_TRUE (vk::test::x11::isAvailable()) << "window tests need an X display";
    const vk::test::x11::ErrorCounter errors; // JUCE's own without a window manager

    // Worked by hand. The smallest editor is 181 x 100; the largest is the widest of the ratio
    // within the display's 1920 x (1080 - 90), counted in the editor's pixels (each is `scale`
    // of the display's); every size is then scaled into the window and rounded up, as the
    // plug-in wrappers size their window. The editor is 800 x 440.
    struct Case
    {
        float scale;
        const char *minimum, *maximum, *base;
    };
    const Case cases[] = {
        { 1.0f, "0 0 181 100", "0 0 1800 990", "0 0 800 440" },
        { 1.25f, "0 0 227 125", "0 0 1800 990", "0 0 1000 550" }, // largest 1440 x 792
        { 1.5f, "0 0 272 150", "0 0 1800 990", "0 0 1200 660" },  // largest 1200 x 660
        { 1.75f, "0 0 317 175", "0 0 1799 989", "0 0 1400 770" }, // largest 1028 x 565, in 1097 x 565
        { 2.0f, "0 0 362 200", "0 0 1800 990", "0 0 1600 880" },  // largest 900 x 495
    };

    for (const auto& c : cases)
    {
        auto editor = openEditor (1.818, juce::Rectangle<int> (0, 0, 1920, 1080));
        editor->setSize (800, 440);

        // As a plug-in wrapper does: the editor on its window, scaled, the window holding it.
        juce::Component wrapper;
        wrapper.setBounds (100, 100, 800, 440);
        wrapper.addAndMakeVisible (*editor);
        wrapper.addToDesktop (0);
        wrapper.setVisible (true);
        editor->setScaleFactor (c.scale);
        wrapper.setSize (wrapper.getLocalArea (editor.get(), editor->getLocalBounds()).getWidth(),
                         wrapper.getLocalArea (editor.get(), editor->getLocalBounds()).getHeight());

        const auto label = "host scale " + std::to_string (c.scale);
        const auto window = vk::test::x11::nativeWindowOf (wrapper);
        vk::test::x11::SizeHints hints;
        const auto describe = [&] {
            return "minimum " + hints.minimum.toString() + ", maximum " + hints.maximum.toString() + ", base "
                   + hints.base.toString() + ", aspect " + hints.minimumAspect.toString() + " to " + hints.maximumAspect.toString();
        };

        // JUCE writes its own hints when it first paints the window; ours follow.
        EXPECT_TRUE (pumpMessagesUntil ([&] {
            vk::test::x11::sync();
            hints = vk::test::x11::readSizeHints (window);
            return hints.minimum.toString() == c.minimum && hints.maximum.toString() == c.maximum && hints.base.toString() == c.base;
        },
                                        3000))
            << label << ": " << describe();
        EXPECT_EQ (hints.base.toString(), wrapper.getLocalBounds().toString()) << label << ": the window's own size";

        // The ratio the window keeps: 1.818 as 18180 / 10000.
        EXPECT_EQ (hints.minimumAspect.toString(), "18180, 10000") << label << ": " << describe();
        EXPECT_EQ (hints.maximumAspect.toString(), "18180, 10000") << label << ": " << describe();

        wrapper.removeChildComponent (editor.get());
    }
}

/** A plug-in wrapper's window as the LV2 wrapper keeps it, embedded in a host's window: it
    takes the editor's size when the editor resizes itself and asks the host for it (onRequest),
    and fits the editor inside any size the host gives it. */
class WrapperWindow : public vk::test::x11::DesktopWindow
{
public:
    WrapperWindow (PluginEditor& e, unsigned long hostWindow)
        : DesktopWindow ({ 0, 0, e.getWidth(), e.getHeight() }, hostWindow), editor (e)
    {
        addAndMakeVisible (editor);
    }

    ~WrapperWindow() override { removeChildComponent (&editor); }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child != &editor || fitting)
            return;

        setSize (editor.getWidth(), editor.getHeight());

        if (onRequest)
            onRequest (editor.getLocalBounds());
    }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> fittingNow (fitting, true);
        editor.getSizeConstrainer().setBoundsForComponent (&editor, getLocalBounds(), false, false, false, false);
    }

    std::function<void (juce::Rectangle<int>)> onRequest;

private:
    PluginEditor& editor;
    bool fitting = false;
};

/** Every value written to one key of the settings tree. */
struct SettingWrites : public juce::ValueTree::Listener
{
    SettingWrites (juce::ValueTree t, juce::Identifier k) : tree (t), key (k) { tree.addListener (this); }
    ~SettingWrites() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        if (property == key)
            values.add (changed.getProperty (key).toString());
    }

    juce::ValueTree tree;
    juce::Identifier key;
    juce::StringArray values;
};

/** Counts the editor's changes of size. */
struct SizeChanges : public juce::ComponentListener
{
    explicit SizeChanges (juce::Component& c) : component (c) { component.addComponentListener (this); }
    ~SizeChanges() override { component.removeComponentListener (this); }

    void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
    {
        if (wasResized)
            sizes.add (c.getLocalBounds().toString());
    }

    juce::Component& component;
    juce::StringArray sizes;
};

/** Drags the editor's corner by an offset in steps, as a hand does, waiting after each step for
    the condition (the host's answer) with a deadline. */
template <typename Condition>
void dragCorner (PluginEditor& editor, juce::Component& window, juce::Point<int> offset, int steps, Condition afterEachStep)
{
    auto* corner = editor.getResizerCorner();
    const auto grip = window.getLocalPoint (corner, corner->getLocalBounds().getCentre());
    vk::test::DesktopMouse mouse (window);
    mouse.press (window, grip);

    for (int step = 1; step <= steps; ++step)
    {
        mouse.dragTo (window, grip + offset * step / steps);
        pumpMessagesUntil (afterEachStep, 2000);
    }

    mouse.release (window, grip + offset);
}

TEST_F (PluginEditorTest, ADragOfTheCornerThatTheHostDoesNotFollowEndsAtTheHostsSize)
{
    ASSERT_TRUE (vk::test::x11::isAvailable()) << "window tests need an X display";
    const vk::test::x11::ErrorCounter errors; // JUCE's own without a window manager

    enum class Host
    {
        putsBack, // suil's GTK hosts: after each request the plug-in's window gets the size their widget keeps
        cutsOff   // suil's Qt host: the plug-in's window grows, the host's top-level window does not
    };

    for (const auto kind : { Host::putsBack, Host::cutsOff })
    {
        SCOPED_TRACE (kind == Host::putsBack ? "a host that puts the window back" : "a host whose window cuts it off");

        auto editor = openEditor (1.818, juce::Rectangle<int> (0, 0, 1920, 1080));
        const juce::Rectangle<int> hostSize (1050, 578);
        ASSERT_EQ (editor->getLocalBounds(), hostSize);

        const auto hostWindow = vk::test::x11::createBareWindow (hostSize);
        {
            WrapperWindow wrapper (*editor, hostWindow);

            // The host's answer reaches the plug-in's window as the window system's resize
            // does, in the message loop, and the window takes it at once. (A resize of the native
            // window on JUCE's own connection, answered with sync(), left its events in Xlib's
            // queue, unseen by JUCE's message loop until more arrived: the editor took the size
            // back on its own, as from a host that does not answer, before it saw the host's.)
            if (kind == Host::putsBack)
                wrapper.onRequest = [window = juce::Component::SafePointer<juce::Component> (&wrapper), hostSize] (juce::Rectangle<int>) {
                    juce::MessageManager::callAsync ([window, hostSize] {
                        if (auto* w = window.getComponent())
                            w->setSize (hostSize.getWidth(), hostSize.getHeight());
                    });
                };

            SettingWrites widths (processor.globalSettings.getTree(), ids::defaultWidth);
            SizeChanges changes (*editor);
            const auto backAtTheHostsSize = [&] { return editor->getLocalBounds() == hostSize; };

            // Ten steps of 20 x 11 pixels; after each, the host's answer is waited for.
            dragCorner (
                *editor, wrapper, { 200, 110 }, 10, kind == Host::putsBack ? std::function<bool()> (backAtTheHostsSize) : [] { return true; });

            // Back at the host's size: at once, or within the host's time to answer (and some
            // slack for a loaded machine).
            EXPECT_TRUE (pumpMessagesUntil (backAtTheHostsSize, PluginEditor::hostAnswerTimeMs + 3000))
                << "the editor stays " << editor->getLocalBounds().toString() << " in a window that shows " << hostSize.toString();
            EXPECT_EQ (wrapper.getLocalBounds().toString(), hostSize.toString()) << "the plug-in's window asked the host for the size shown before";

            // Once the host has shown that it does not follow (a host that follows may answer
            // one step late: a host that puts the window back does so twice), the rest of the
            // drag left the editor at the host's size.
            const auto sizes = changes.sizes.joinIntoString (", ").toStdString();
            int back = 0;
            for (const auto& size : changes.sizes)
                back += size == hostSize.toString() ? 1 : 0;
            EXPECT_LE (back, 2) << "the editor's sizes: " << sizes;
            EXPECT_EQ (changes.sizes[changes.sizes.size() - 1], hostSize.toString()) << "the editor's sizes: " << sizes;

            EXPECT_EQ (processor.editorWidth, 1050);
            for (const auto& written : widths.values)
                EXPECT_EQ (written, "1050") << "a width stored that was never shown whole";
        }
        vk::test::x11::destroyWindow (hostWindow);
    }
}

/** A host that follows each of the plug-in's resize requests one step late, as Ardour's VST3
    window does: it resizes its own window, and gives the plug-in's window (through the plug-in
    format, as a VST3 host's onSize does) the size it lays out next, which is the size asked for
    before: the first time, the size the window had when the requests began. The size asked for
    last it gives when told to catch up (the drag is over). */
class OneStepLateHost
{
public:
    OneStepLateHost (unsigned long hostWindow, juce::Component& pluginWindow)
        : state (std::make_shared<State>())
    {
        state->hostWindow = hostWindow;
        state->pluginWindow = &pluginWindow;
        state->asked = state->given = pluginWindow.getLocalBounds();
    }

    void request (juce::Rectangle<int> size)
    {
        const auto answer = std::exchange (state->asked, size);
        ++state->pending;
        juce::MessageManager::callAsync ([s = state, answer] {
            give (*s, answer);
            --s->pending;
        });
    }

    void catchUp() { give (*state, state->asked); }

    bool isIdle() const { return state->pending == 0; }

    /** Every answer is given, and the editor has taken the last. */
    bool hasAnswered (const juce::Component& editor) const { return state->pending == 0 && editor.getLocalBounds() == state->given; }

private:
    struct State
    {
        unsigned long hostWindow = 0;
        juce::Component::SafePointer<juce::Component> pluginWindow;
        juce::Rectangle<int> asked, given;
        int pending = 0;
    };

    static void give (State& s, juce::Rectangle<int> size)
    {
        vk::test::x11::resizeWindow (s.hostWindow, size.getWidth(), size.getHeight());

        if (auto* window = s.pluginWindow.getComponent())
            window->setSize (size.getWidth(), size.getHeight());

        s.given = size;
    }

    std::shared_ptr<State> state;
};

TEST_F (PluginEditorTest, ADragOfTheCornerThatTheHostFollowsIsKept)
{
    ASSERT_TRUE (vk::test::x11::isAvailable()) << "window tests need an X display";
    const vk::test::x11::ErrorCounter errors; // JUCE's own without a window manager

    enum class Host
    {
        atOnce,     // JUCE's own hosting: its window takes each size asked for, at once
        oneStepLate // Ardour's VST3 window (OneStepLateHost)
    };

    // Four steps of (50, 27), (100, 55), (150, 82), (200, 110) pointer pixels from 1050 x 578.
    // JUCE's rule keeps the width the pointer gives, and the height follows it (width / 1.818),
    // unless the editor before the step (its size then) is wider for its height than the
    // pointer's size: then the height is kept, and the width follows it (height x 1.818).
    // At once, the editor before each step is the previous step's: 1100 x 605 (605.06); then
    // 1151 x 633 (1150 x 633 is narrower than 1100 x 605; 633 x 1.818 = 1150.8); 1200 x 660
    // (1199.9); and the last step is more a step down than across (1200 x 660 is wider than
    // 1250 x 688): the height follows the pointer, 578 + 110 = 688, and the width the height,
    // 688 x 1.818 = 1250.8.
    // One step late, the host's answer to each step is the size of the step before, the first
    // time the size the drag started from: 1100 x 605, back to 1050 x 578; 1150 x 633 (632.6,
    // after the narrower 1050 x 578), back to 1100 x 605; 1200 x 660 (660.07, the ratio of
    // 1100 x 605 exactly), back to 1150 x 633; 1250 x 688 (687.6, after the narrower
    // 1150 x 633), back to 1200 x 660; and once the host catches up, 1250 x 688.
    struct Case
    {
        const char* name;
        Host host;
        const char* sizes; // every size the editor took, in order
        const char* kept;
        const char* keptWidth;
    };

    const Case cases[] = {
        { "a host that follows at once", Host::atOnce, "1100x605, 1151x633, 1200x660, 1251x688", "0 0 1251 688", "1251" },
        { "a host that follows one step late", Host::oneStepLate,
          "1100x605, 1050x578, 1150x633, 1100x605, 1200x660, 1150x633, 1250x688, 1200x660, 1250x688", "0 0 1250 688", "1250" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Each case opens a new editor at the default size.
        processor.editorWidth = processor.editorHeight = -1;
        processor.globalSettings.getTree().removeProperty (ids::defaultWidth, nullptr);
        processor.globalSettings.getTree().removeProperty (ids::defaultHeight, nullptr);
        auto editor = openEditor (1.818, juce::Rectangle<int> (0, 0, 1920, 1080));
        ASSERT_EQ (editor->getLocalBounds().toString(), "0 0 1050 578");

        const auto hostWindow = vk::test::x11::createBareWindow ({ 0, 0, 1050, 578 });
        {
            WrapperWindow wrapper (*editor, hostWindow);
            OneStepLateHost lateHost (hostWindow, wrapper);
            std::function<bool()> answered = [] { return true; };

            if (c.host == Host::atOnce)
            {
                wrapper.onRequest = [hostWindow] (juce::Rectangle<int> size) {
                    vk::test::x11::resizeWindow (hostWindow, size.getWidth(), size.getHeight());
                };
            }
            else
            {
                wrapper.onRequest = [&lateHost] (juce::Rectangle<int> size) { lateHost.request (size); };
                answered = [&] { return lateHost.hasAnswered (*editor); };
            }

            SizeChanges changes (*editor);
            dragCorner (*editor, wrapper, { 200, 110 }, 4, answered);

            if (c.host == Host::oneStepLate)
                lateHost.catchUp();

            EXPECT_TRUE (pumpMessagesUntil ([&] { return setting (ids::defaultWidth).toString() == c.keptWidth; }, 3000))
                << "stored width " << setting (ids::defaultWidth).toString() << ", editor " << editor->getLocalBounds().toString();
            EXPECT_EQ (editor->getLocalBounds().toString(), c.kept);
            EXPECT_EQ (setting (ids::defaultHeight).toString(), "688");
            juce::StringArray taken;
            for (const auto& size : changes.sizes)
            {
                const auto r = juce::Rectangle<int>::fromString (size);
                taken.add (juce::String (r.getWidth()) + "x" + juce::String (r.getHeight()));
            }
            EXPECT_EQ (taken.joinIntoString (", "), c.sizes);

            wrapper.onRequest = nullptr;
            EXPECT_TRUE (pumpMessagesUntil ([&] { return lateHost.isIdle(); }, 3000)) << "an answer is still on its way";
        }
        vk::test::x11::destroyWindow (hostWindow);
    }
}

TEST_F (PluginEditorTest, ControlsReportTheParameterTheyStandFor)
{
    auto editor = openEditor (0.0);
    EXPECT_EQ (editor->getControlParameterIndex (editor->child), processor.apvts.getParameter ("speed")->getParameterIndex());

    PluginSliderControl range (processor, juce::StringArray { "floor", "speed" }, "Range");
    PluginToggleControl toggle (processor, "ruler", new juce::TextButton(), "off", "on");
    editor->addAndMakeVisible (range);
    editor->addAndMakeVisible (toggle);

    juce::Component insideRange, insideToggle, loose;
    range.addAndMakeVisible (insideRange);
    toggle.addAndMakeVisible (insideToggle);
    editor->addAndMakeVisible (loose);

    EXPECT_EQ (editor->getControlParameterIndex (insideRange), processor.apvts.getParameter ("floor")->getParameterIndex());
    EXPECT_EQ (editor->getControlParameterIndex (insideToggle), processor.apvts.getParameter ("ruler")->getParameterIndex());
    EXPECT_EQ (editor->getControlParameterIndex (loose), -1);

    loose.setComponentID ("noSuchParameter");
    EXPECT_EQ (editor->getControlParameterIndex (loose), -1);

    juce::Component orphan;
    orphan.setComponentID ("freeze");
    EXPECT_EQ (editor->getControlParameterIndex (orphan), processor.apvts.getParameter ("freeze")->getParameterIndex());
}

//==============================================================================
class PluginEditorUpdateTest : public PluginEditorTest
{
protected:
    void SetUp() override
    {
        PluginEditorTest::SetUp();
        ASSERT_NE (server.getPort(), 0);
        processor.releaseNotesURL = server.getURL ("releaseNotes/nure").toString (false);
        processor.globalSettings.getTree().setProperty (ids::checkForUpdates, "1", nullptr);
    }

    size_t requestsFor (const juce::String& name) const
    {
        size_t n = 0;
        for (const auto& r : server.getRequests())
            n += r.path.endsWith (name) ? 1 : 0;
        return n;
    }

    vk::test::LoopbackHttpServer server;
};

TEST_F (PluginEditorUpdateTest, OnlyExactlyOneStartsTheCheckAndOnlyOncePerDay)
{
    server.setReply ("lastVersion.php", { 200, "winVersion:1.1.0;winReleaseDate:1", 0 });
    const auto now = juce::Time::currentTimeMillis();

    struct Case
    {
        const char* checkSetting;
        juce::int64 lastCheck;
        bool expectRequest;
    };

    const Case cases[] = {
        { "0", 0, false },
        { "true", 0, false },
        { " 1", 0, false },
        { "1", now - dayMs + 1, false }, // one millisecond short of 24 hours ago
        { "1", now - dayMs, true },      // exactly 24 hours ago
        { "1", 0, true },
    };

    for (const auto& c : cases)
    {
        const auto before = server.getRequests().size();
        auto& settings = processor.globalSettings.getTree();
        settings.setProperty (ids::checkForUpdates, c.checkSetting, nullptr);
        settings.setProperty (ids::lastVersionCheck, juce::String (c.lastCheck), nullptr);

        std::unique_ptr<TestEditor> editor;
        {
            // The editor reads the clock when it is opened: exactly at "now".
            const vk::test::HeldClock clock (now);
            editor = openEditor (0.0);
        }
        const auto asked = server.waitForRequests (before + 1, c.expectRequest ? 3000 : 600);
        EXPECT_EQ (asked, c.expectRequest) << c.checkSetting << " " << c.lastCheck;

        if (c.expectRequest)
        {
            EXPECT_TRUE (pumpMessagesUntil ([&] { return setting (ids::lastVersionCheck).toString().getLargeIntValue() >= now; }, 3000));
        }
    }
}

TEST_F (PluginEditorUpdateTest, AFailedCheckIsStillRecorded)
{
    server.setReply ("lastVersion.php", { 500, "down", 0 });
    const auto before = juce::Time::currentTimeMillis();

    auto editor = openEditor (0.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return setting (ids::lastVersionCheck).toString().getLargeIntValue() >= before; }, 3000));

    // A change log would have been asked for by the time the check's thread has ended.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! editor->getUpdateChecker()->isThreadRunning(); }));
    vk::test::handlePendingMessages();
    EXPECT_EQ (requestsFor ("changeLogWin.php"), 0u);
    EXPECT_FALSE (editor->getChangeLogComponent().isVisible());
}

TEST_F (PluginEditorUpdateTest, TheChangeLogIsFetchedForAFreshReleaseOrAfterAWeek)
{
    const auto now = juce::Time::currentTimeMillis();

    struct Case
    {
        const char* what;
        juce::int64 releasedAgo, changeLogAgo;
        bool newer, expectChangeLog;
    };

    const Case cases[] = {
        { "released 2 hours ago, log shown yesterday", 2 * 3'600'000, dayMs, true, true },
        { "released 3 days ago, log 6 days ago", 3 * dayMs, 6 * dayMs, true, false },
        { "released 3 days ago, log 8 days ago", 3 * dayMs, 8 * dayMs, true, true },
        { "released 3 days ago, log never fetched", 3 * dayMs, now, true, true },
        { "no newer version", 2 * 3'600'000, 8 * dayMs, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto version = c.newer ? "1.2.0" : "1.1.0";
        server.setReply ("lastVersion.php", { 200, juce::String ("winVersion:") + version + ";winReleaseDate:" + juce::String (now - c.releasedAgo), 0 });
        server.setReply ("changeLogWin.php", { 200, "Version 1.2.0: new colour maps", 0 });

        auto& settings = processor.globalSettings.getTree();
        settings.setProperty (ids::lastVersionCheck, "0", nullptr);
        settings.setProperty (ids::lastChangeLogTime, juce::String (now - c.changeLogAgo), nullptr);
        const auto logsBefore = requestsFor ("changeLogWin.php");

        auto editor = openEditor (0.0);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return setting (ids::lastVersionCheck).toString().getLargeIntValue() >= now; }, 3000));

        if (c.expectChangeLog)
        {
            ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->getChangeLogComponent().isVisible(); }, 3000));
            EXPECT_EQ (requestsFor ("changeLogWin.php"), logsBefore + 1);
            EXPECT_GE (setting (ids::lastChangeLogTime).toString().getLargeIntValue(), now);
        }
        else
        {
            // A change log would have been asked for by the time the check's thread has ended.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return ! editor->getUpdateChecker()->isThreadRunning(); }));
            vk::test::handlePendingMessages();
            EXPECT_EQ (requestsFor ("changeLogWin.php"), logsBefore);
            EXPECT_FALSE (editor->getChangeLogComponent().isVisible());
        }
    }
}

TEST_F (PluginEditorUpdateTest, AChangeLogThatNeverArrivesIsNotRecordedAsFetched)
{
    const auto now = juce::Time::currentTimeMillis();
    server.setReply ("lastVersion.php", { 200, "winVersion:1.2.0;winReleaseDate:" + juce::String (now), 0 });
    server.setReply ("changeLogWin.php", { 404, "gone", 0 });
    processor.globalSettings.getTree().setProperty (ids::lastChangeLogTime, "5", nullptr);

    auto editor = openEditor (0.0);
    // The version reply reaches the editor on the message thread, which then asks for the log.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getRequests().size() >= 2; }, 3000));

    // Its failure is in once the check's thread has ended and what it posted has been handled.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! editor->getUpdateChecker()->isThreadRunning(); }));
    vk::test::handlePendingMessages();

    EXPECT_EQ (setting (ids::lastChangeLogTime).toString(), "5");
    EXPECT_FALSE (editor->getChangeLogComponent().isVisible());
}

TEST_F (PluginEditorUpdateTest, ClosingDuringARequestToASilentServerReturnsAtOnce)
{
    server.setReply ("lastVersion.php", { 200, "winVersion:1.2.0", 60'000 });

    auto editor = openEditor (0.0);
    ASSERT_TRUE (server.waitForRequests (1, 3000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 500.0);
}

//==============================================================================
class ChangeLogOverlayTest : public PluginEditorTest
{
protected:
    void TearDown() override { PlatformLauncher::setLaunchFunctionForTesting ({}); }

    std::unique_ptr<TestEditor> openWithOverlay (const juce::String& changeLog)
    {
        PlatformLauncher::setLaunchFunctionForTesting ([this] (const juce::StringArray& args) {
            launches.add (args.joinIntoString (" "));
            return true;
        });
        auto editor = openEditor (1.818, juce::Rectangle<int> (0, 0, 1920, 1080));
        editor->changeLogReceived (editor->getUpdateChecker(), changeLog);
        return editor;
    }

    juce::StringArray launches;
};

TEST_F (ChangeLogOverlayTest, ShowsOnlyANonEmptyChangeLogAndBlocksEverythingElse)
{
    auto editor = openWithOverlay ({});
    auto& overlay = editor->getChangeLogComponent();
    EXPECT_FALSE (overlay.isVisible());

    editor->child.setEnabled (false); // disabled by the derived editor for its own reasons
    editor->changeLogReceived (editor->getUpdateChecker(), "Version 1.2.0");
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), editor->getLocalBounds());
    EXPECT_FALSE (editor->child.isEnabled());
    EXPECT_TRUE (overlay.isEnabled());
    EXPECT_TRUE (overlay.closeButton.isEnabled());

    overlay.closeButton.triggerClick();
    pumpMessagesUntil ([&] { return ! overlay.isVisible(); });
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (editor->child.isEnabled());
    EXPECT_TRUE (launches.isEmpty());
}

TEST_F (ChangeLogOverlayTest, ProceedOpensTheProductPageThroughTheLauncherAndHides)
{
    auto editor = openWithOverlay ("Version 1.2.0");
    auto& overlay = editor->getChangeLogComponent();
    ASSERT_TRUE (overlay.isVisible());

    overlay.proceedButton.triggerClick();
    pumpMessagesUntil ([&] { return ! overlay.isVisible(); });
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (launches, juce::StringArray ("xdg-open https://www.vaskor.invalid/nure"));

    // An empty address opens nothing and still hides.
    overlay.setDownloadUrl ({});
    editor->showChangeLog (true);
    overlay.proceedButton.triggerClick();
    pumpMessagesUntil ([&] { return ! overlay.isVisible(); });
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (launches.size(), 1);
}

TEST_F (ChangeLogOverlayTest, LayoutAndColoursFollowTheIntegerRules)
{
    auto editor = openWithOverlay ("Version 1.2.0\nNew colour maps");
    auto& overlay = editor->getChangeLogComponent();
    ASSERT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1050, 578));

    // Panel: 157, 86, 735 x 404; margin min(32, 58) = 32; inner 189, 118, 671 x 340;
    // row 40, gap 13; title 40 high; text from 118 + 40 + 13 = 171.
    EXPECT_EQ (overlay.getPanelBounds(), juce::Rectangle<int> (157, 86, 735, 404));
    EXPECT_EQ (overlay.titleLabel.getBounds(), juce::Rectangle<int> (189, 118, 671, 40));

    // Buttons on one row at the bottom of the inner area, right-aligned, the proceed button
    // right-aligned in the room left of the close button less one row height; both wide enough
    // for their text at the row height (fitted into their width, never squeezed below it).
    const auto close = overlay.closeButton.getBounds(), proceed = overlay.proceedButton.getBounds();
    EXPECT_EQ (close.getY(), 418);
    EXPECT_EQ (close.getHeight(), 40);
    EXPECT_EQ (close.getRight(), 189 + 671);
    EXPECT_EQ (proceed.getY(), 418);
    EXPECT_EQ (proceed.getHeight(), 40);
    EXPECT_EQ (proceed.getRight(), 189 + 671 - close.getWidth() - 40);
    const auto textWidth = [] (juce::TextButton& b) { return juce::roundToInt (b.getLookAndFeel().getTextButtonFont (b, 40).getStringWidthFloat (b.getButtonText())); };
    EXPECT_GE (close.getWidth(), textWidth (overlay.closeButton));
    EXPECT_GE (proceed.getWidth(), textWidth (overlay.proceedButton));
    EXPECT_GE (overlay.proceedButton.getLookAndFeel().getTextButtonFont (overlay.proceedButton, 40).getHeight(), 20.0f);

    // Left after title, gap and buttons: 340 - 40 - 13 - 40 = 247; less the gap above the buttons.
    EXPECT_EQ (overlay.textDisplay.getBounds(), juce::Rectangle<int> (189, 171, 671, 234));

    EXPECT_EQ (overlay.textDisplay.findColour (ChangeLogColourIds::textBackgroundColourId), juce::Colour (0xff0f0f0f));
    EXPECT_EQ (overlay.textDisplay.findColour (ChangeLogColourIds::textColourId), juce::Colour (0xffcfcfcf));
    EXPECT_EQ (overlay.textDisplay.textEditor.findColour (juce::TextEditor::textColourId), juce::Colour (0xffcfcfcf));
    EXPECT_TRUE (overlay.textDisplay.textEditor.isReadOnly());

    // A light panel gets dark text.
    overlay.setColour (ChangeLogColourIds::panelColourId, juce::Colour (0xffdddddd));
    EXPECT_LT (overlay.textDisplay.findColour (ChangeLogColourIds::textColourId).getPerceivedBrightness(), 0.5f);

    // The backdrop dims at 40 % and the panel is drawn in its colour.
    overlay.removeColour (ChangeLogColourIds::panelColourId);
    const auto snapshot = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);

    EXPECT_EQ (snapshot.getPixelAt (5, 5).getAlpha(), 102);
    EXPECT_EQ (snapshot.getPixelAt (170, 300).withAlpha ((juce::uint8) 255), juce::Colour (0xff111111));
}

TEST_F (ChangeLogOverlayTest, ATinyOverlayGivesTheTextWhatIsLeft)
{
    UpdateChangeLogComponent overlay;
    overlay.setBounds (0, 0, 40, 40); // panel 28 x 28, margin 2, inner 24: row 2, gap 0
    EXPECT_EQ (overlay.titleLabel.getHeight(), 2);
    EXPECT_EQ (overlay.textDisplay.getHeight(), 24 - 2 - 2);

    overlay.setBounds (0, 0, 12, 12); // panel 8 x 8, no margin, inner below 9 pixels: no rows at all
    EXPECT_EQ (overlay.titleLabel.getHeight(), 0);
    EXPECT_EQ (overlay.closeButton.getHeight(), 0);
    EXPECT_EQ (overlay.textDisplay.getBounds(), juce::Rectangle<int> (1, 1, 8, 8));
}
} // namespace
} // namespace vk::pluginCore
