// The built LV2 bundle's UI under a host of the test's own making, which calls the UI's
// ui:resize as hosts that resize the UI on every configure event of their window do (Carla's
// bridge), and counts the sizes the plug-in reports back through the host's own ui:resize.
#include "tests/support/x11/X11TestWindows.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

namespace
{
constexpr const char* pluginUri = "https://plugins.vaskor.com/nure";

/** The plug-in and its UI from the bundle's binary, with the least a host gives them: a URID
    map, the block size, the instance, a parent window and the host's ui:resize. The plug-in's
    own JUCE runs its messages when the host calls the UI's idle interface. Message thread. */
class Lv2UiHost
{
public:
    explicit Lv2UiHost (unsigned long parentWindow)
    {
        const auto bundle = juce::File (NURE_TEST_LV2_FOLDER).getChildFile ("Vaskor-Nure.lv2");
        const auto bundlePath = bundle.getFullPathName() + "/";

        // Loaded once and kept: the plug-in's JUCE keeps process-wide state that must not
        // outlive its code.
        static juce::DynamicLibrary library;
        if (library.getNativeHandle() == nullptr && ! library.open (bundle.getChildFile ("libVaskor-Nure.so").getFullPathName()))
            return;

        using DspEntry = const LV2_Descriptor* (*) (uint32_t);
        using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);
        const auto dspEntry = (DspEntry) library.getFunction ("lv2_descriptor");
        const auto uiEntry = (UiEntry) library.getFunction ("lv2ui_descriptor");

        if (dspEntry == nullptr || uiEntry == nullptr || (dsp = dspEntry (0)) == nullptr || (ui = uiEntry (0)) == nullptr)
            return;

        blockLength = 512;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &blockLength };
        options[1] = {};

        const LV2_Feature mapFeature { LV2_URID__map, &uridMap };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
        const LV2_Feature* dspFeatures[] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
        instance = dsp->instantiate (dsp, 48000.0, bundlePath.toRawUTF8(), dspFeatures);

        if (instance == nullptr)
            return;

        const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, instance };
        const LV2_Feature parentFeature { LV2_UI__parent, (void*) (juce::pointer_sized_uint) parentWindow };
        const LV2_Feature resizeFeature { LV2_UI__resize, &hostResize };
        const LV2_Feature* uiFeatures[] { &mapFeature, &instanceFeature, &parentFeature, &resizeFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        uiHandle = ui->instantiate (
            ui, pluginUri, bundlePath.toRawUTF8(), [] (void*, uint32_t, uint32_t, uint32_t, const void*) {},
            this, &widget, uiFeatures);

        if (uiHandle != nullptr && ui->extension_data != nullptr)
        {
            uiResize = static_cast<const LV2UI_Resize*> (ui->extension_data (LV2_UI__resize));
            uiIdle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
        }
    }

    ~Lv2UiHost()
    {
        if (uiHandle != nullptr)
            ui->cleanup (uiHandle);

        if (instance != nullptr)
            dsp->cleanup (instance);
    }

    bool isOpen() const { return uiResize != nullptr && uiIdle != nullptr; }

    /** The host gives the UI a size through the UI's ui:resize, as it does when its window changed. */
    void resizeUi (int width, int height) { uiResize->ui_resize (uiHandle, width, height); }

    /** Lets the UI run until the plug-in has reported a size, or the time is up. */
    bool idleUntilReport (int timeoutMs)
    {
        const auto before = reports.size();
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (reports.size() == before)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            uiIdle->idle (uiHandle);
            juce::Thread::sleep (5);
        }

        return true;
    }

    /** The sizes the plug-in asked the host for, in order. */
    std::vector<std::string> reports;

private:
    LV2_URID map (const char* uri)
    {
        const auto it = urids.emplace (uri, (LV2_URID) urids.size() + 1).first;
        return it->second;
    }

    LV2_URID_Map uridMap { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2UiHost*> (h)->map (uri); } };
    LV2UI_Resize hostResize { this, [] (LV2UI_Feature_Handle h, int width, int height) {
                                 static_cast<Lv2UiHost*> (h)->reports.push_back (std::to_string (width) + "x" + std::to_string (height));
                                 return 0;
                             } };

    std::map<std::string, LV2_URID> urids;
    int32_t blockLength = 0;
    LV2_Options_Option options[2] {};
    const LV2_Descriptor* dsp = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    LV2_Handle instance = nullptr;
    LV2UI_Handle uiHandle = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
    const LV2UI_Idle_Interface* uiIdle = nullptr;
};
} // namespace

TEST (Lv2UiResizeReport, AHostThatGivesTheSameSizeAgainIsToldOnce)
{
    ASSERT_TRUE (vk::test::x11::isAvailable()) << "this test needs an X display (DISPLAY)";
    const vk::test::x11::ErrorCounter errors; // JUCE's own without a window manager

    const auto hostWindow = vk::test::x11::createBareWindow ({ 0, 0, 1600, 900 });
    {
        Lv2UiHost host (hostWindow);
        ASSERT_TRUE (host.isOpen()) << "the bundle's UI could not be opened";

        // The UI asks for its opening size as it opens.
        ASSERT_FALSE (host.reports.empty()) << "the UI asked for no size at opening";
        host.reports.clear();

        // A window wider than the editor's ratio: the editor takes 1273 x 700 in it
        // (1273 / 1.818 = 700.2) and says so.
        host.resizeUi (1500, 700);
        ASSERT_TRUE (host.idleUntilReport (5000)) << "no report for a window of another ratio";

        // The host's window cannot take that size (maximised, tiled, or a drag the window
        // manager keeps applying): the host gives the UI its own size again, and again, also
        // after trying the reported one in between.
        host.resizeUi (1500, 700);
        host.resizeUi (1500, 700);
        host.resizeUi (1273, 700);
        host.resizeUi (1500, 700);

        // Another size the user gives the window is told: its report comes after any the sizes
        // before caused (the plug-in's messages keep their order). 1091 / 1.818 = 600.1.
        host.resizeUi (1400, 600);
        ASSERT_TRUE (host.idleUntilReport (5000)) << "no report for a new size";

        juce::StringArray reports;
        for (const auto& report : host.reports)
            reports.add (report);

        EXPECT_EQ (reports.joinIntoString (", "), "1273x700, 1091x600");
    }
    vk::test::x11::destroyWindow (hostWindow);
}
