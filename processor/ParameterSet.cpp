/*
 * Binds typed references to the thirteen parameters of a processor's tree once, then reads them
 * all back as one EngineSettings::Parameters in each parameter's own units. The constructor looks
 * each parameter up by its ID and type through find, which throws if one is absent, so getValues
 * needs no lookups.
 */
#include "processor/ParameterSet.h"

#include "framework/ParameterLookup.h"
#include "processor/Params.h"

#include <stdexcept>

namespace vk::nure
{
namespace
{
// Returns the tree's parameter for id as Type. When the lookup yields nothing, it throws
// std::logic_error naming the ID, so a layout missing a parameter fails while the set is built
// instead of leaving a reference bound to nothing.
template <typename Type>
Type& find (juce::AudioProcessorValueTreeState& tree, const juce::ParameterID& id)
{
    if (auto* parameter = pluginCore::findParameter<Type> (tree, id.getParamID()))
        return *parameter;

    throw std::logic_error ("the parameter tree has no parameter \"" + id.getParamID().toStdString() + "\" of its type");
}

// Maps the stored normalised value back through the parameter's range. For example, floor's 0.5 on
// its linear -140..0 range gives -70, and a choice gives its index as a float.
float valueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}
} // namespace

ParameterSet::ParameterSet (juce::AudioProcessorValueTreeState& tree)
    : mode (find<juce::AudioParameterChoice> (tree, ParameterIDs::mode)),
      fftSize (find<juce::AudioParameterChoice> (tree, ParameterIDs::fftSize)),
      hiDPI (find<juce::AudioParameterChoice> (tree, ParameterIDs::hiDPI)),
      freeze (find<juce::AudioParameterBool> (tree, ParameterIDs::freeze)),
      drawMode (find<juce::AudioParameterChoice> (tree, ParameterIDs::drawMode)),
      floor (find<juce::AudioParameterFloat> (tree, ParameterIDs::floor)),
      ceiling (find<juce::AudioParameterFloat> (tree, ParameterIDs::ceiling)),
      minFreq (find<juce::AudioParameterFloat> (tree, ParameterIDs::minFreq)),
      maxFreq (find<juce::AudioParameterFloat> (tree, ParameterIDs::maxFreq)),
      speed (find<juce::AudioParameterFloat> (tree, ParameterIDs::speed)),
      ruler (find<juce::AudioParameterBool> (tree, ParameterIDs::ruler)),
      freqScale (find<juce::AudioParameterChoice> (tree, ParameterIDs::freqScale)),
      colourMap (find<juce::AudioParameterChoice> (tree, ParameterIDs::colourMap))
{
}

// Reads each parameter once, one at a time, so a change made on another thread during the call can
// show in some fields and not in others.
EngineSettings::Parameters ParameterSet::getValues() const
{
    EngineSettings::Parameters values;
    values.mode = valueOf (mode);
    values.fftSize = valueOf (fftSize);
    values.hiDPI = valueOf (hiDPI);
    values.freeze = valueOf (freeze);
    values.drawMode = valueOf (drawMode);
    values.floor = valueOf (floor);
    values.ceiling = valueOf (ceiling);
    values.minFreq = valueOf (minFreq);
    values.maxFreq = valueOf (maxFreq);
    values.speed = valueOf (speed);
    values.ruler = valueOf (ruler);
    values.freqScale = valueOf (freqScale);
    values.colourMap = valueOf (colourMap);
    return values;
}
} // namespace vk::nure
