#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace vk::test
{
/** What the host tests read from a grab of the plug-in's window: where the spectrogram lies,
    where a tone's line is and where it must be, and whether the picture moves. Any thread. */
namespace PictureProbe
{
/** The spectrogram's area in an editor of this size in the standard view with the settings
    panel closed and the ruler off: right of the side bar (5 % of the width, at least 15
    pixels), over the whole height. */
juce::Rectangle<int> spectrogramArea (int editorWidth, int editorHeight);

/** The editor a window of this size shows in the standard view: the widest of the design
    ratio (height = width / 1.818, rounded) whose height fits, at least the smallest such
    editor (100 pixels high), at most what the screen allows (its width; its height less 90). */
juce::Rectangle<int> fittedEditor (int windowWidth, int windowHeight, juce::Rectangle<int> screen);

/** Empty when a grab of the plug-in's window shows the editor (standard view, settings panel
    closed) exactly over this area at the top left: its side bar down the left edge to the
    editor's bottom and no further, the picture up to the editor's right edge, and the editor's
    window background everywhere else. Otherwise what differs. */
std::string checkEditorPlacement (const juce::Image& grab, juce::Rectangle<int> editor);

/** Where the side bar's settings button lies in an editor of this width (standard view): its
    centre. */
juce::Point<int> settingsButtonCentre (int editorWidth);

/** Where a child of the settings panel lies in an editor of this size with the panel open,
    given the child's rectangle on the panel's 402 x 1000 design grid. */
juce::Rectangle<int> settingsFieldArea (int editorWidth, int editorHeight, juce::Rectangle<int> designRect);

/** The row on which the image thread draws a frequency with the default logarithmic scale
    over 0 Hz to the Nyquist frequency of sampleRate (the top row for the top). */
int expectedRow (double hz, double sampleRate, int pictureHeight);

/** The same over 0 Hz to topHz (the maximum frequency set lower than the Nyquist frequency). */
int expectedRowForRange (double hz, double topHz, int pictureHeight);

/** The brightest horizontal line of an area of a grab. */
struct LineSearch
{
    int row = -1;         ///< in area coordinates
    float rowMean = 0.0f; ///< its mean brightness, 0..1
    float medianRowMean = 0.0f;
    int litColumns = 0; ///< columns where the line (row +-1) clearly outshines its surroundings

    bool found (int minimumColumns) const;
    std::string describe() const;
};

LineSearch findBrightestRow (const juce::Image& grab, juce::Rectangle<int> area);

/** Pixels that differ between two grabs of one size inside an area (in a colour channel by
    more than tolerance levels); -1 when they cannot be compared. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 0);

/** The columns of an area where two grabs of one size differ, as one rectangle over the
    area's height (from the first to the last such column); empty when none differs. */
juce::Rectangle<int> changedColumns (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area);

/** Writes a grab as PNG into NURE_TEST_GRAB_FOLDER (or, for a failure, the temporary folder);
    the file's path, or empty when nothing was written. */
juce::String save (const juce::Image& grab, const juce::String& name, bool failed);
} // namespace PictureProbe
} // namespace vk::test
