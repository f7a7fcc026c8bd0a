#pragma once

#include "tests/host/HostedPluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>

namespace vk::test
{
/** The plug-in's own state inside the state a JUCE host keeps for it: for VST3 the component
    state (base64 in the element "IComponent"), which starts with the plug-in's data and ends
    with JUCE's private-data trailer; for LV2 the Turtle text whose "...:StateString" holds
    the plug-in's data in JUCE's "<size>.<base64>" form. Any thread. */
namespace HostedState
{
/** The plug-in's state element (tag "Nure"), or null when the host state holds none. */
std::unique_ptr<juce::XmlElement> readPluginXml (HostedFormat format, const juce::MemoryBlock& hostState);

/** The host state with the plug-in's data replaced by this element (everything else, the
    VST3 trailer included, kept); empty when the host state holds no plug-in data. */
juce::MemoryBlock withPluginXml (HostedFormat format, const juce::MemoryBlock& hostState, const juce::XmlElement& pluginXml);

/** The parameter values of a plug-in state element ("PARAMS"), by parameter id, in each
    parameter's own range. */
std::map<juce::String, double> readParameterValues (const juce::XmlElement& pluginXml);

/** A plug-in state element (tag "Nure", as a preset holds it) with these parameter values. */
juce::XmlElement makePluginXml (const std::map<juce::String, double>& values);

/** A value for every parameter that is not its default, with decimals where the parameter has
    them, in each parameter's own range; only "freeze" stays off (a restored state leaves an
    instance its own). */
const std::map<juce::String, double>& nonDefaultValues();

/** The parameters whose values differ from the expected ones (relative 1e-6: hosts carry
    values in single precision), one a line; empty when all agree. */
std::string describeDifferences (const std::map<juce::String, double>& expected, const std::map<juce::String, double>& actual);
} // namespace HostedState
} // namespace vk::test
