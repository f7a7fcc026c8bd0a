#include "editor/view/FreqScaleComponent.h"
#include "editor/look/PluginDefaultLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vk::nure
{
namespace
{
const juce::Colour rulerBackground (0xff101010); // the plug-in look's FreqScaleComponent::backgroundColourId
const juce::Colour labelColour (0xffd3d3d3);

struct Label
{
    const char* text;
    int y; // top of the label's box; the box is 2d high
};

/** What the ruler must show: its background, and each label drawn by JUCE into the box
    (1, y, w - 1, 2d), centred-left on one line, in the ruler's font. */
juce::Image pictureWithLabels (int w, int h, const juce::Font& font, juce::Colour background, const std::vector<Label>& labels)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (labelColour);
    g.setFont (font);
    const auto boxHeight = (int) (2.0f * font.getHeight());
    for (const auto& label : labels)
        g.drawFittedText (label.text, 1, label.y, w - 1, boxHeight, juce::Justification::centredLeft, 1);
    return image;
}

/** The ruler as its window shows it: painted by its parent, so through its buffered image,
    which only a repaint renews. */
juce::Image pictureOf (FreqScaleComponent& ruler)
{
    auto& parent = *ruler.getParentComponent();
    juce::Image image (juce::Image::ARGB, ruler.getWidth(), ruler.getHeight(), true);
    juce::Graphics g (image);
    g.setOrigin (-ruler.getPosition());
    parent.paintEntireComponent (g, false);
    return image;
}

testing::AssertionResult samePictures (const juce::Image& actual, const juce::Image& expected)
{
    if (actual.getBounds() != expected.getBounds())
        return testing::AssertionFailure() << "size " << actual.getBounds().toString() << " is not " << expected.getBounds().toString();

    int differences = 0;
    juce::Point<int> first;
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y) && differences++ == 0)
                first = { x, y };

    if (differences == 0)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << differences << " pixels differ, the first at " << first.toString();
}

/** A ruler 60 x 487 outside any editor: the small text's design height of 25 pixels stays as it
    is, so the font is 0.8 x 25 = 20 high and a label box 40. */
class FreqScaleComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scale.setRange (0.0f, 10000.0f);
        window.addAndMakeVisible (ruler);
    }

    void place (int w, int h)
    {
        window.setSize (w, h);
        ruler.setBounds (0, 0, w, h);
    }

    std::shared_ptr<PluginDefaultLookAndFeel> look = PluginDefaultLookAndFeel::getDefaultLookAndFeel();
    FrequencyScale scale;
    FreqScaleComponent ruler { scale };
    juce::Component window; // not an editor: the design sizes stay as they are
};
} // namespace

TEST_F (FreqScaleComponentTest, FontIsTheMonospaceFaceAtFourFifthsOfTheSmallTextHeight)
{
    struct Case
    {
        const char* where;
        int editorWidth; // 0: outside any editor
        int rulerHeight;
        float fontHeight;
    };

    const Case cases[] = {
        { "outside an editor", 0, 487, 20.0f },    // 0.8 x 25
        { "editor 1818 wide", 1818, 487, 20.0f },  // design sizes one to one
        { "editor 3636 wide", 3636, 487, 40.0f },  // 0.8 x 50
        { "editor 1050 wide", 1050, 487, 12.0f },  // 14.44 is held at 15: 0.8 x 15
        { "editor 909 wide", 909, 487, 12.0f },    // 12.5 is held at 15
        { "outside, a short ruler", 0, 10, 8.0f }, // 0.8 x the ruler's height
        { "editor 909 wide, a short ruler", 909, 12, 9.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        test::BareEditor editor (juce::jmax (c.editorWidth, 100), 1000);
        FreqScaleComponent r (scale);
        if (c.editorWidth > 0)
            editor.addAndMakeVisible (r);
        r.setBounds (0, 0, 40, c.rulerHeight);

        EXPECT_NEAR (r.getFont().getHeight(), c.fontHeight, 1.0e-3f);
        EXPECT_EQ (r.getFont().getTypefaceName(), look->lookAndFeel.monoFont.getTypefaceName()) << "Azeret Mono Light";
    }

    // Under another look the ruler keeps the font it has.
    juce::LookAndFeel_V4 otherLook;
    FreqScaleComponent r (scale);
    r.setLookAndFeel (&otherLook);
    r.setBounds (0, 0, 40, 487);
    EXPECT_NE (r.getFont().getTypefaceName(), look->lookAndFeel.monoFont.getTypefaceName());
    EXPECT_FLOAT_EQ (r.getFont().getHeight(), 20.0f);
    r.setLookAndFeel (nullptr);
}

TEST_F (FreqScaleComponentTest, LabelsSitOneFontHeightAboveTheirTicksAndInnerOnesKeepClearOfTheEnds)
{
    // y = int((1 - p) x h - d), d = 20, h = 487. Inner labels only where 40 < y < 407; the ends held
    // inside: 0 at most, h - 2d = 447 at least.
    struct Case
    {
        const char* name;
        float lo, hi;
        int type;
        int height;
        std::vector<Label> labels;
    };

    const Case cases[] = {
        // Linear 0 to 10 kHz: 5k at 0.5 x 487 - 20 = 223.5, 2k at 0.8 x 487 - 20 = 369.6; 1k (418.3)
        // and everything below it are too close to the bottom; 0 (467) is lifted to 447, 10k (-20) to 0.
        { "linear 0 to 10 kHz", 0.0f, 10000.0f, FrequencyScale::linear, 487, { { "10k", 0 }, { "5k", 223 }, { "2k", 369 }, { "0", 447 } } },
        // Logarithmic 100 Hz to 10 kHz (no knee): p = log10 (f / 100) / 2, so 1k sits at the middle.
        // 200: 0.849485 x 487 - 20 = 393.7; 5k: 0.150515 x 487 - 20 = 53.3.
        { "logarithmic 100 Hz to 10 kHz", 100.0f, 10000.0f, FrequencyScale::logarithmic, 487, { { "10k", 0 }, { "5k", 53 }, { "2k", 150 }, { "1k", 223 }, { "500", 296 }, { "200", 393 }, { "100", 447 } } },
        // Shorter than six font heights: no inner label fits between 40 and 100 - 80.
        { "a short ruler", 0.0f, 10000.0f, FrequencyScale::linear, 100, { { "10k", 0 }, { "0", 60 } } },
        // A minimum above the maximum: no ticks, the bare background.
        { "an empty range", 5000.0f, 100.0f, FrequencyScale::linear, 487, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        scale.setRange (c.lo, c.hi);
        scale.setScaleType (c.type);
        test::handlePendingMessages(); // the ruler rebuilds on the message thread
        place (60, c.height);
        ASSERT_FLOAT_EQ (ruler.getFont().getHeight(), 20.0f);

        EXPECT_TRUE (samePictures (pictureOf (ruler), pictureWithLabels (60, c.height, ruler.getFont(), rulerBackground, c.labels)));
    }
}

TEST_F (FreqScaleComponentTest, AColourSetOnTheRulerWinsOverTheLooks)
{
    place (60, 487);
    ruler.setColour (FreqScaleComponent::backgroundColourId, juce::Colours::darkblue);
    EXPECT_TRUE (samePictures (pictureOf (ruler), pictureWithLabels (60, 487, ruler.getFont(), juce::Colours::darkblue,
                                                                     { { "10k", 0 }, { "5k", 223 }, { "2k", 369 }, { "0", 447 } })));
}

TEST_F (FreqScaleComponentTest, ARangeChangeFromTheImageThreadAndATypeChangeRedrawTheLabels)
{
    place (60, 487);
    ASSERT_TRUE (samePictures (pictureOf (ruler), pictureWithLabels (60, 487, ruler.getFont(), rulerBackground,
                                                                     { { "10k", 0 }, { "5k", 223 }, { "2k", 369 }, { "0", 447 } })));
    EXPECT_TRUE (ruler.isOpaque());
    EXPECT_NE (ruler.getCachedComponentImage(), nullptr) << "buffered: the spectrogram's repaints do not redraw it";

    // "ima" changes the range (the minimum frequency parameter moved).
    std::thread ([this] { scale.setRange (100.0f, 10000.0f); }).join();
    const std::vector<float> newTicks { 100, 200, 500, 1000, 2000, 5000, 10000 };
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ruler.getTicks() == newTicks; }, 3000));
    test::handlePendingMessages();

    // Linear 100 Hz to 10 kHz: 5k at (1 - 4900 / 9900) x 487 - 20 = 225.96, 2k at 373.5.
    EXPECT_TRUE (samePictures (pictureOf (ruler), pictureWithLabels (60, 487, ruler.getFont(), rulerBackground,
                                                                     { { "10k", 0 }, { "5k", 225 }, { "2k", 373 }, { "100", 447 } })));

    // The message thread switches to the logarithmic type.
    scale.setScaleType (FrequencyScale::logarithmic);
    test::handlePendingMessages();
    EXPECT_TRUE (samePictures (pictureOf (ruler),
                               pictureWithLabels (60, 487, ruler.getFont(), rulerBackground,
                                                  { { "10k", 0 }, { "5k", 53 }, { "2k", 150 }, { "1k", 223 }, { "500", 296 }, { "200", 393 }, { "100", 447 } })));
}

TEST_F (FreqScaleComponentTest, ARulerDestroyedWhileTheImageThreadChangesTheRangeHearsNothingMore)
{
    std::atomic<bool> stop { false };
    std::thread ima ([&] {
        for (int i = 0; ! stop.load(); ++i)
            scale.setRange ((float) (i % 40), 10000.0f);
    });

    for (int i = 0; i < 200; ++i)
    {
        FreqScaleComponent shortLived (scale);
        shortLived.setBounds (0, 0, 60, 487);
        test::pumpMessagesFor (1);
    }

    stop = true;
    ima.join();
    test::pumpMessagesFor (20);
}
} // namespace vk::nure
