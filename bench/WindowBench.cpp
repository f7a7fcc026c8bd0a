// The message thread's cost of the live window: the plug-in's editor on screen (Xvfb or a real
// display), audio arriving in real time from a thread of its own, and the message thread's CPU
// time measured while the picture moves. Needs a display (DISPLAY).
#include "bench/BenchSignals.h"
#include "editor/AudioPluginAudioProcessorEditor.h"
#include "framework/GlobalSettingsIDs.h"
#include "plugin/PluginEditorFactory.h"
#include "processor/Params.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace juce
{
// JUCE's own (juce_events), which JUCE's application loop runs: dispatches the next event, or
// sleeps until one comes when asked not to return.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Runs the message loop for a while as an application's loop runs it: asleep until an event
    comes. (MessageManager::runDispatchLoopUntil polls instead, sleeping 1 ms after every empty
    poll: a thousand wake-ups a second that no host's interface thread pays, and that cost
    about as much as the live window itself at the smaller sizes.) */
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Feeds the processor noise and a tone in 512-sample blocks at 48 kHz, paced like a host's
    audio thread. */
class RealTimeFeeder
{
public:
    explicit RealTimeFeeder (vk::nure::AudioPluginAudioProcessor& p) : processor (p)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512); // as a host does before preparing
        processor.prepareToPlay (48000.0, 512);
        thread = std::thread ([this] { run(); });
    }

    ~RealTimeFeeder()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        const auto noise = vk::bench::whiteNoise (48000, 7);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        size_t n = 0;
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            for (int i = 0; i < 512; ++i, ++n)
            {
                const auto v = 0.05f * noise[n % noise.size()] + 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) n / 48000.0);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            processor.processBlock (buffer, midi);
            next += std::chrono::microseconds (10667);
            std::this_thread::sleep_until (next);
        }
    }

    vk::nure::AudioPluginAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

void setParameter (vk::nure::AudioPluginAudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto* parameter = p.apvts.getParameter (id.getParamID());
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Arguments: editor width, height, display scale (1 or 2; at 2 the "2x" setting is on), speed,
    draw mode (0 Static, 1 Scroll). */
void BM_LiveWindow (benchmark::State& state)
{
    const auto width = (int) state.range (0), height = (int) state.range (1);
    const auto scale = (float) state.range (2);

    {
        vk::pluginCore::PluginGlobalSettings settings; // no update check from a benchmark
        settings.getTree().setProperty (vk::pluginCore::GlobalSettingsIDs::checkForUpdates, "0", nullptr);
    }

    juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    vk::nure::installPluginEditorFactory(); // as the plug-in's entry point does
    vk::nure::AudioPluginAudioProcessor processor;
    processor.initialise();
    setParameter (processor, vk::nure::ParameterIDs::hiDPI, scale > 1.0f ? 1.0f : 0.0f);
    setParameter (processor, vk::nure::ParameterIDs::speed, (float) state.range (3));
    setParameter (processor, vk::nure::ParameterIDs::drawMode, (float) state.range (4));

    RealTimeFeeder feeder (processor);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (width, height);
    editor->setTopLeftPosition (16, 16);
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto& view = dynamic_cast<vk::nure::AudioPluginAudioProcessorEditor&> (*editor)
                     .getMainComponent()
                     .getSpectrogramContainer()
                     .getSpectrogram();

    runMessageLoopFor (1500); // settle: window mapped, "ima" running, first pictures out

    for (auto _ : state)
    {
        const auto repaintsBefore = view.getRepaintCount();
        const auto cpuBefore = threadCpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();

        runMessageLoopFor (5000);

        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) * 0.001;
        const auto cpu = threadCpuSeconds() - cpuBefore;
        state.SetIterationTime (wall);
        state.counters["msg_thread_cpu_pct"] = 100.0 * cpu / wall;
        state.counters["repaints_per_s"] = (double) (view.getRepaintCount() - repaintsBefore) / wall;
        state.counters["hidpi"] = view.isHiDPI() ? 1.0 : 0.0;
    }

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

BENCHMARK (BM_LiveWindow)
    ->Args ({ 1050, 578, 1, 60, 0 })
    ->Args ({ 1818, 1000, 1, 60, 0 })
    ->Args ({ 1818, 1000, 1, 100, 0 })
    ->Args ({ 1050, 578, 2, 60, 0 })
    ->Args ({ 1818, 1000, 2, 60, 0 })
    ->Args ({ 1050, 578, 1, 60, 1 })
    ->Args ({ 1818, 1000, 1, 60, 1 })
    ->Args ({ 1818, 1000, 2, 60, 1 })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kSecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
