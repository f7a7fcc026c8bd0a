/*
 * Locates, reads and writes the per-user settings file in the XML layout juce::PropertiesFile
 * uses, and sets aside copies of a damaged one. getOptions feeds both getLocation and the reader
 * in read. write builds the document text itself and hands it to FileReplacer. keepDamagedCopy
 * numbers its copies .damaged, .damaged-2 and on.
 */
#include "framework/GlobalSettingsFile.h"

#include "framework/FileReplacer.h"
#include "framework/platform/PlatformFolders.h"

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

    // The path is the options' folder and name under PlatformFolders' data folder, as in
    // <data>/Vaskor/Nure/Nure.settings.
    return PlatformFolders::getUserApplicationDataFolder()
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + "." + options.filenameSuffix);
}

std::optional<juce::StringPairArray> GlobalSettingsFile::read (const juce::File& file)
{
    // A reader of its own: it never saves, since nothing is set in it.
    juce::PropertiesFile reader (file, getOptions());

    // A file JUCE could not load gives nullopt rather than an empty set, so a caller can tell it
    // from a file with no values.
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

        // A value that parses as XML goes in as a child element; any other goes in the val
        // attribute.
        if (auto child = juce::parseXML (value))
            element->addChildElement (child.release());
        else
            element->setAttribute ("val", value);
    }

    return document.toString();
}

juce::Result GlobalSettingsFile::write (const juce::StringPairArray& properties, const juce::File& file)
{
    return FileReplacer::replaceWithText (file, createDocumentText (properties));
}

juce::File GlobalSettingsFile::getDamagedCopyLocation (const juce::File& file, int number)
{
    // Number 1 or less gives name.damaged; number 3 gives name.damaged-3.
    const auto suffix = number <= 1 ? juce::String (".damaged") : ".damaged-" + juce::String (number);
    return file.getSiblingFile (file.getFileName() + suffix);
}

GlobalSettingsFile::KeptCopy GlobalSettingsFile::keepDamagedCopy (const juce::File& file)
{
    using Outcome = KeptCopy::Outcome;

    // A missing or empty file has nothing worth keeping, so a default KeptCopy comes back.
    if (! file.existsAsFile() || file.getSize() == 0)
        return {};

    juce::MemoryBlock content;
    if (! file.loadFileAsData (content) || content.getSize() == 0)
        return { Outcome::failed, {}, "it cannot be read" };

    // The first free number takes the copy. A taken number whose bytes match means this damage is
    // already kept, so repeats never pile up.
    for (int number = 1; number <= maximumDamagedCopies; ++number)
    {
        const auto copy = getDamagedCopyLocation (file, number);

        if (! copy.exists())
        {
            if (const auto written = FileReplacer::replace (copy, content.getData(), content.getSize()); written.failed())
                return { Outcome::failed, copy, written.getErrorMessage() };

            return { Outcome::kept, copy, {} };
        }

        juce::MemoryBlock kept;
        // A folder or unreadable file at a taken number stops the search rather than being
        // skipped.
        if (! copy.existsAsFile() || ! copy.loadFileAsData (kept))
            return { Outcome::failed, copy, "something that cannot be read is in the way" };

        if (kept == content)
            return { Outcome::alreadyKept, copy, {} };
    }

    // Every number up to maximumDamagedCopies holds other content.
    return { Outcome::noRoomLeft, {}, {} };
}
} // namespace vk::pluginCore
