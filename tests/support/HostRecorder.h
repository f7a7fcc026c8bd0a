#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vk::test
{
/** What the host hears from a processor: gesture starts and ends and value changes, each as
    "begin <id>", "set <id>" or "end <id>", in order, and how many times it was told that the
    state it saves changed (updateHostDisplay with non-parameter state changed). Automation may
    be reported on any thread: the record is locked. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { record ("set", index); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { record ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { record ("end", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChangeNotices;
    }

    /** The events for one parameter, with each run of "set" folded into one. */
    juce::StringArray foldedEventsFor (const juce::String& id) const
    {
        const juce::ScopedLock sl (lock);
        juce::StringArray folded;
        for (auto& e : events)
        {
            if (! e.endsWith (" " + id))
                continue;
            if (e.startsWith ("set") && folded.size() > 0 && folded[folded.size() - 1].startsWith ("set"))
                continue;
            folded.add (e);
        }
        return folded;
    }

    /** The same, as one comma-separated text. */
    juce::String eventsFor (const juce::String& id) const { return foldedEventsFor (id).joinIntoString (", "); }

    juce::String allEvents() const
    {
        const juce::ScopedLock sl (lock);
        return events.joinIntoString (", ");
    }

    /** True when the parameter saw exactly one gesture with changes inside it and none outside. */
    bool sawOneCompleteGesture (const juce::String& id) const
    {
        return foldedEventsFor (id) == juce::StringArray { "begin " + id, "set " + id, "end " + id };
    }

    bool sawNothingFor (const juce::String& id) const { return foldedEventsFor (id).isEmpty(); }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        events.clear();
    }

    /** Read or clear only while no other thread reports. */
    juce::StringArray events;

    std::atomic<int> stateChangeNotices { 0 };

private:
    void record (const char* what, int index)
    {
        const juce::ScopedLock sl (lock);
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        events.add (juce::String (what) + " " + (p != nullptr ? p->paramID : juce::String (index)));
    }

    juce::AudioProcessor& processor;
    juce::CriticalSection lock;
};
} // namespace vk::test
