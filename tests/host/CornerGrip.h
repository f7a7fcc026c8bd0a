#pragma once

#include "tests/support/x11/XTestInput.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vk::test
{
/** The editor's corner grip handled through the X server's pointer, as a hand does. Whatever
    the host: the caller gives what the screen shows of the plug-in's window and how to wait. */
namespace CornerGrip
{
/** Reads what the screen shows of the plug-in's window now. */
using Grab = std::function<juce::Image()>;

/** Waits (running whatever must run meanwhile) until the condition holds or the time is up. */
using WaitFor = std::function<bool (std::function<bool()> condition, int timeoutMs)>;

/** A point on the grip of an editor lying at this place on the screen: the grip is a triangle
    in a square of 5 % of the editor's height at its bottom right, and this point lies 1.5 % of
    that height in from the corner. */
juce::Point<int> pointOnGrip (juce::Rectangle<int> editorOnScreen);

/** Brings the pointer onto the grip as a hand does: into the editor (which shows the grip while
    the pointer is over it), then across to the grip in small steps; true once the grip shows
    under the pointer. The editor's top left in the grabs is at the grab's origin; no audio may
    play (the picture must stand still, and be dark under the grip). */
bool bringPointerOntoGrip (XTestInput& pointer, juce::Rectangle<int> editorOnScreen, const Grab& grab, const WaitFor& waitFor);
} // namespace CornerGrip
} // namespace vk::test
