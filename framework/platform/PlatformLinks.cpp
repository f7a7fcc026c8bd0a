#include "framework/platform/PlatformLinks.h"

#include <filesystem>
#include <system_error>

namespace vk::pluginCore
{
juce::File PlatformLinks::getWriteTarget (const juce::File& file)
{
#if JUCE_WINDOWS
    return file;
#else
    namespace fs = std::filesystem;

    // As many links as the system itself follows in one path before it gives up (ELOOP).
    constexpr int maximumLinks = 40;

    fs::path path (file.getFullPathName().toStdString());

    for (int links = 0; links <= maximumLinks; ++links)
    {
        std::error_code error;

        if (! fs::is_symlink (fs::symlink_status (path, error)))
            return links == 0 ? file : juce::File (juce::String::fromUTF8 (path.c_str()));

        const auto target = fs::read_symlink (path, error);
        if (error || target.empty())
            return {};

        const auto next = target.is_absolute() ? target : path.parent_path() / target;
        const auto name = next.filename();
        if (name.empty() || name == "." || name == "..")
            return {};

        // The folder as the system finds it, through links of its own: "dir/../x" in a target
        // leads out of wherever dir leads, not back to the link's folder.
        const auto folder = fs::canonical (next.parent_path(), error);
        if (error)
            return {};

        path = folder / name;
    }

    return {};
#endif
}
} // namespace vk::pluginCore
