// The processor and its window driven the way hosts drive them, from several threads at once,
// in one process: audio blocks on an "audio" thread, automation, state and lifecycle calls from
// others, the window opened and closed on the message thread. Built also with ThreadSanitizer,
// where NURE_STRESS_SCALE (e.g. 0.2) shortens every scenario.
#include "editor/AudioPluginAudioProcessorEditor.h"
#include "processor/Params.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/host/ProcessThreads.h"
#include "tests/support/BecomesTrueWithin.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <utility>

namespace vk::nure
{
namespace
{
double stressScale()
{
    const auto* text = std::getenv ("NURE_STRESS_SCALE");
    const auto scale = text != nullptr ? std::atof (text) : 1.0;
    return scale > 0.0 ? scale : 1.0;
}

int scaled (int n) { return juce::jmax (1, (int) std::lround (n * stressScale())); }

/** The tone every scenario plays. */
constexpr double toneHz = 440.0;

/** A host's audio thread playing the tone into one processor from construction on, with
    optional work before each block (host automation), at 48 kHz in blocks of 512. */
struct AudioThread : test::HostAudioThread
{
    AudioThread (juce::AudioProcessor& processor, double hz, std::function<void (std::int64_t block)> perBlock = {})
        : HostAudioThread (48000.0, 512)
    {
        if (perBlock)
            beforeBlock = [perBlock] (juce::AudioProcessor&, std::int64_t block) { perBlock (block); };

        add (processor, hz, 0.5f);
        start();
    }

    std::int64_t blocks() const noexcept { return getBlocksProcessed(); }
};

void prepare (AudioPluginAudioProcessor& p, double rate = 48000.0, int block = 512)
{
    p.setRateAndBufferSizeDetails (rate, block); // as a host does before preparing
    p.prepareToPlay (rate, block);
}

bool nothingOfTheEngineRuns()
{
    return test::ProcessThreads::count ("ana") == 0 && test::ProcessThreads::count ("ima") == 0
           && test::ProcessThreads::count ("Web Updater") == 0;
}

void showOnDesktop (juce::Component& c)
{
    c.addToDesktop (0);
    c.setVisible (true);
}

/** A host's side of a processor: hears its notices (as the plug-in's wrapper does) and, when
    given a reaction, runs it once from inside the first notice that the state changed. */
class HostListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged && react != nullptr)
            std::exchange (react, nullptr)();
    }

    std::function<void()> react;
};

/** Runs a reaction once from inside the first report of the preset's dirty mark. */
class PresetsListener : public pluginCore::PresetsManager::Listener
{
public:
    void presetLoaded (const juce::File&) override {}
    void presetDirtyChanged (bool) override
    {
        if (react != nullptr)
            std::exchange (react, nullptr)();
    }

    std::function<void()> react;
};

/** Runs a reaction once from inside the first change of a property of a tree it listens to. */
class TreeListener : public juce::ValueTree::Listener
{
public:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        if (react != nullptr)
            std::exchange (react, nullptr)();
    }

    std::function<void()> react;
};
} // namespace

TEST (ProcessorStress, EditorOpenedAndClosedWhileAudioPlays)
{
    auto processor = test::makeOfflineProcessor();
    prepare (*processor);
    AudioThread audio (*processor, toneHz);
    std::mt19937 random (7);

    for (int i = 0; i < scaled (40); ++i)
    {
        test::OpenEditor editor (*processor);
        editor->setSize (800 + (int) (random() % 600), 500 + (int) (random() % 300));
        showOnDesktop (*editor);
        test::setParameter (*processor, ParameterIDs::freeze, (float) (i % 2));

        if (i % 3 == 0)
        {
            editor->setVisible (false);
            test::pumpMessagesFor (5);
            editor->setVisible (true);
        }

        test::pumpMessagesFor (10 + (int) (random() % 40));
    }

    test::pumpMessagesFor (50);
    EXPECT_EQ (test::ProcessThreads::count ("ima"), 0);
    EXPECT_TRUE (processor->analysisSuspended.load());
    EXPECT_GT (audio.blocks(), 0);
}

TEST (ProcessorStress, EveryParameterAutomatedWhileTheWindowChangesThemToo)
{
    auto processor = test::makeOfflineProcessor();
    prepare (*processor);
    auto& parameters = processor->getParameters();
    std::atomic<int> round { 0 };

    AudioThread audio (*processor, toneHz, [&] (std::int64_t block) {
        // Host automation: every parameter, every block, on the audio thread.
        for (auto* p : parameters)
            p->setValueNotifyingHost ((float) ((block * 7 + p->getParameterIndex() * 13) % 100) / 99.0f);
        round = (int) block;
    });

    test::OpenEditor editor (*processor);
    editor->setSize (1050, 578);
    showOnDesktop (*editor);
    editor->getMainComponent().getSideBar().onSettingsToggled (true);

    const auto end = juce::Time::getMillisecondCounterHiRes() + 2000.0 * stressScale();
    int i = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        // The window's side of it: the same parameters through the host gesture road.
        for (auto* p : parameters)
            if (auto* withID = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                withID->beginChangeGesture();
                withID->setValueNotifyingHost ((float) ((i + p->getParameterIndex()) % 10) / 9.0f);
                withID->endChangeGesture();
            }

        test::pumpMessagesFor (5);
        ++i;
    }

    audio.stop();

    // Once the automation stops, every value is the one last set: nothing in the window writes
    // an older value back.
    std::vector<float> lastSet;
    for (auto* p : parameters)
    {
        p->setValueNotifyingHost (0.25f);
        lastSet.push_back (p->getValue());
    }

    test::pumpMessagesFor (200);

    for (size_t k = 0; k < lastSet.size(); ++k)
        EXPECT_EQ (parameters[(int) k]->getValue(), lastSet[k]) << parameters[(int) k]->getName (32);

    EXPECT_GT (round.load(), 0);
}

TEST (ProcessorStress, StateSavedAndRestoredFromAnotherThreadWhileTheWindowIsOpen)
{
    auto processor = test::makeOfflineProcessor();
    prepare (*processor);
    AudioThread audio (*processor, toneHz);

    test::OpenEditor editor (*processor);
    editor->setSize (1050, 578);
    showOnDesktop (*editor);

    juce::MemoryBlock standard;
    processor->getStateInformation (standard);
    std::atomic<bool> done { false };
    std::atomic<int> restores { 0 };

    std::thread host ([&] {
        for (int i = 0; i < scaled (300); ++i)
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            EXPECT_GT (block.getSize(), 0u);
            processor->setStateInformation (standard.getData(), (int) standard.getSize());
            ++restores;
        }
        done = true;
    });

    while (! done)
        test::pumpMessagesFor (5);

    host.join();
    test::pumpMessagesFor (50);
    EXPECT_EQ (restores.load(), scaled (300));
    EXPECT_EQ (editor->getMainComponent().getBounds(), editor->getLocalBounds());
}

TEST (ProcessorStress, RatesAndBlockSizesChangeUnderAnOpenWindow)
{
    auto processor = test::makeOfflineProcessor();
    test::OpenEditor editor (*processor);
    editor->setSize (1050, 578);
    showOnDesktop (*editor);

    // Processing before any preparation passes audio and breaks nothing.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    processor->processBlock (buffer, midi);

    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto block : { 1, 64, 512, 4096 })
        {
            prepare (*processor, rate, block);
            juce::AudioBuffer<float> audio (2, block);
            audio.clear();
            for (int i = 0; i < scaled (4); ++i)
                processor->processBlock (audio, midi);
            processor->releaseResources();
            test::pumpMessagesFor (5);
            EXPECT_EQ (processor->fftProcessor.sampleRate.load(), rate);
        }

    // The picture's frequency axis follows the rate of the audio that arrives.
    for (const auto rate : { 44100.0, 96000.0 })
    {
        prepare (*processor, rate, 512);
        AudioThread audio (*processor, toneHz);
        const auto top = (float) (rate / 2.0);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return std::abs (processor->imageBuilder.getFrequencyScale().getMaxFrequency() - top) < 1.0f; }, 5000))
            << rate << " Hz: the axis ends at " << processor->imageBuilder.getFrequencyScale().getMaxFrequency();
    }
}

// Hosts remove a plug-in on a thread of their own at any moment, so also while one of the
// processor's callbacks runs on the message thread. Each callback here reacts by having a host
// thread delete the processor: the deletion waits until the callback is over.
TEST (ProcessorStress, RemovedByTheHostWhileOneOfItsCallbacksRuns)
{
    /** What the host hooks into the processor. The wrapper hears its notices first of all, so
        the host's notice is not the last one the processor sends, and the presets have another
        listener (as an open window's presets bar), which hears of the mark after the hook. */
    struct Hooks
    {
        HostListener wrapper, host;
        PresetsListener otherPresets, presets;
        TreeListener parameterTree;
    };

    struct Case
    {
        const char* callback;
        /** Makes the callback run the reaction once, on the message thread, and sets it off. */
        std::function<void (AudioPluginAudioProcessor&, Hooks&, std::function<void()> reaction)> start;
    };

    const Case cases[] = {
        { "the notice to the host that the user changed the state", [] (AudioPluginAudioProcessor& p, Hooks& hooks, std::function<void()> reaction) {
             hooks.host.react = std::move (reaction);
             p.addListener (&hooks.wrapper);
             p.addListener (&hooks.host);
             p.editorWidth = 1234; // as the window records its size
             p.stateChangeNotifier.stateChanged();
         } },
        { "the report of the preset's dirty mark, set by automation", [] (AudioPluginAudioProcessor& p, Hooks& hooks, std::function<void()> reaction) {
             p.presetsManager.setDirty (false); // as after a preset was loaded
             hooks.presets.react = std::move (reaction);
             p.presetsManager.addListener (&hooks.otherPresets);
             p.presetsManager.addListener (&hooks.presets);
             std::thread audio ([&p] { p.presetsManager.setDirty (true); });
             audio.join();
         } },
        { "the notice of a new sample rate", [] (AudioPluginAudioProcessor& p, Hooks&, std::function<void()> reaction) {
             p.fftProcessor.onSampleRateChanged = [reaction, reacted = false] (double) mutable {
                 if (! reacted)
                     reaction();
                 reacted = true;
             };
             prepare (p, 96000.0);
         } },
        { "JUCE's flush of the parameters' values into their tree, after automation", [] (AudioPluginAudioProcessor& p, Hooks& hooks, std::function<void()> reaction) {
             hooks.parameterTree.react = std::move (reaction);
             p.apvts.state.addListener (&hooks.parameterTree);
             std::thread audio ([&p] { p.apvts.getParameter ("speed")->setValueNotifyingHost (0.25f); });
             audio.join();
         } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.callback);
        auto processor = test::makeOfflineProcessor();
        Hooks hooks;
        std::atomic<bool> removed { false };
        std::atomic<bool> removedDuringTheCallback { false };
        std::thread hostThread;

        c.start (*processor, hooks, [&] {
            hostThread = std::thread ([&] {
                processor.reset();
                removed = true;
            });
            removedDuringTheCallback = test::becomesTrueWithin (removed, 1000);
        });

        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return removed.load(); }));
        if (hostThread.joinable())
            hostThread.join();
        EXPECT_FALSE (removedDuringTheCallback.load()) << "the processor was removed while the callback ran";
    }
}

TEST (ProcessorStress, SeveralInstancesWithWindowsCloseInAnyOrderAndLeaveNothingRunning)
{
    constexpr int count = 4;
    std::vector<std::unique_ptr<AudioPluginAudioProcessor>> processors;
    std::vector<std::unique_ptr<AudioThread>> audio;
    std::vector<std::unique_ptr<test::OpenEditor>> editors;

    for (int i = 0; i < count; ++i)
    {
        processors.push_back (test::makeOfflineProcessor());
        prepare (*processors.back());
        audio.push_back (std::make_unique<AudioThread> (*processors.back(), toneHz));
        editors.push_back (std::make_unique<test::OpenEditor> (*processors.back()));
        (*editors.back())->setSize (700, 385);
        (*editors.back())->setTopLeftPosition (40 * i, 40 * i);
        showOnDesktop (**editors.back());
    }

    test::pumpMessagesFor ((int) (1500 * stressScale()));
    EXPECT_EQ (test::ProcessThreads::count ("ana"), count);

    for (const auto i : { 2, 0, 3, 1 })
    {
        editors[(size_t) i].reset();
        audio[(size_t) i].reset();
        processors[(size_t) i].reset();
        test::pumpMessagesFor (20);
    }

    EXPECT_TRUE (test::pumpMessagesUntil (nothingOfTheEngineRuns, 3000)) << test::ProcessThreads::describe();
}
} // namespace vk::nure
