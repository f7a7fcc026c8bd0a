#pragma once

#include <juce_core/juce_core.h>

namespace vk::pluginCore
{
/** Orders files for presets menus and file lists: natural order of the full paths, letters
    compared without regard to case ("preset 1", "Preset 2", "preset 10"), optionally with
    folders ahead of files.

    Used as the comparator of juce::Array<juce::File>::sort. Paths that differ only in letter
    case compare equal; the sort is not stable, so their relative order is unspecified.

    Message thread (or any single thread): with foldersFirst set each comparison asks the file
    system whether the files are folders.
*/
class FileSorter
{
public:
    explicit FileSorter (bool foldersFirst);

    /** Negative when a goes before b, positive when after, zero when they rank equal. */
    int compareElements (const juce::File& a, const juce::File& b) const;

private:
    bool foldersFirst;
};
} // namespace vk::pluginCore
