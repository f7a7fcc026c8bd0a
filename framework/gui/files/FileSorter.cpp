/*
 * Compares two files for sorting: with foldersFirst a folder goes ahead of a file, otherwise and
 * for two of a kind compareNatural on the full paths decides.
 */
#include "framework/gui/files/FileSorter.h"

namespace vk::pluginCore
{
FileSorter::FileSorter (bool foldersFirstToUse) : foldersFirst (foldersFirstToUse) {}

int FileSorter::compareElements (const juce::File& a, const juce::File& b) const
{
    if (foldersFirst)
    {
        const auto aIsFolder = a.isDirectory();

        if (aIsFolder != b.isDirectory())
            return aIsFolder ? -1 : 1;
    }

    return a.getFullPathName().compareNatural (b.getFullPathName());
}
} // namespace vk::pluginCore
