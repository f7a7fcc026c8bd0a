#include "framework/GlobalSettingsFile.h"

#include "framework/platform/PlatformFolders.h"
#include "framework/platform/PlatformLinks.h"

#include <cstdio>

namespace vk::pluginCore
{
juce::PropertiesFile::Options GlobalSettingsFile::getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Nure";
    options.folderName = juce::String ("Vaskor") + juce::File::getSeparatorString() + "Nure";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 10;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File GlobalSettingsFile::getLocation()
{
    const auto options = getOptions();

    return PlatformFolders::getUserApplicationDataFolder()
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + "." + options.filenameSuffix);
}

std::optional<juce::StringPairArray> GlobalSettingsFile::read (const juce::File& file)
{
    // A reader of its own: it never saves, since nothing is set in it.
    juce::PropertiesFile reader (file, getOptions());

    if (! reader.isValidFile())
        return std::nullopt;

    return reader.getAllProperties();
}

juce::String GlobalSettingsFile::createDocumentText (const juce::StringPairArray& properties)
{
    // The same document juce::PropertiesFile writes, so that either can read the other's file.
    juce::XmlElement document ("PROPERTIES");

    for (int i = 0; i < properties.size(); ++i)
    {
        auto* element = document.createNewChildElement ("VALUE");
        element->setAttribute ("name", properties.getAllKeys()[i]);

        const auto& value = properties.getAllValues()[i];

        if (auto child = juce::parseXML (value))
            element->addChildElement (child.release());
        else
            element->setAttribute ("val", value);
    }

    return document.toString();
}

namespace
{
/** Replaces file (for a link, the file it leads to) with the bytes so that a failure at any
    point leaves the previous file untouched; see GlobalSettingsFile::write. */
bool replaceFileSafely (const juce::File& file, const void* bytes, size_t numBytes)
{
    // A file that is a link stays one: the file it leads to is replaced.
    const auto destination = PlatformLinks::getWriteTarget (file);

    if (destination == juce::File() || destination.isDirectory()
        || ! destination.getParentDirectory().createDirectory())
        return false;

    // Deletes the temporary file again on every road out, unless it was renamed away.
    juce::TemporaryFile temporary (destination, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (bytes, numBytes))
            return false;

        out.flush(); // also syncs the file to the disk

        if (out.getStatus().failed())
            return false;
    }

    // The stream does not report a short write (a full disk, a file size limit), so the
    // length is checked before the file replaces a good one.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return false;

#if JUCE_WINDOWS
    return temporary.overwriteTargetFileWithTemporary();
#else
    // rename() replaces the destination in one step: a reader sees the old or the new file.
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(),
                        destination.getFullPathName().toRawUTF8())
           == 0;
#endif
}
} // namespace

bool GlobalSettingsFile::write (const juce::StringPairArray& properties, const juce::File& file)
{
    const auto text = createDocumentText (properties);
    return replaceFileSafely (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::File GlobalSettingsFile::getDamagedCopyLocation (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged");
}

bool GlobalSettingsFile::keepDamagedCopy (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return true;

    juce::MemoryBlock content;
    return file.loadFileAsData (content) && content.getSize() > 0
           && replaceFileSafely (getDamagedCopyLocation (file), content.getData(), content.getSize());
}
} // namespace vk::pluginCore
