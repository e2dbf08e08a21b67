#include "Platform/Linux/Files/XdgFolders.h"

#include "Base/Json.h"
#include "Base/Log.h"
#include "Base/Text.h"

#include <pwd.h>
#include <unistd.h>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "configuration"};

std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

/// A relative path in one of these variables is invalid, and counts as unset.
Base::Path folder(const char* variableName, const Base::Path& fallback) {
    const Base::Path path = variable(variableName);
    return path.is_absolute() ? path : fallback;
}

Base::Path homeFolder() {
    const passwd* user = ::getpwuid(::getuid());
    return folder("HOME", user != nullptr ? user->pw_dir : "/");
}

std::vector<Base::Path> systemConfigurationFolders() {
    std::vector<Base::Path> folders;
    for (const Base::Path path : Base::split(variable("XDG_CONFIG_DIRS"), ':')) {
        if (path.is_absolute()) {
            folders.push_back(path);
        }
    }
    return folders.empty() ? std::vector<Base::Path>{"/etc/xdg"} : folders;
}

void addMissingKeys(ApplicationConfiguration& configuration, const Base::Path& folder) {
    const Base::Path file = folder / "cavuno" / "application.json";
    try {
        if (const std::optional<Base::Bytes> content = Base::readFile(file)) {
            for (const auto& [key, value] : Base::parseJson(*content).get<Base::Json::object_t>()) {
                if (value.is_string()) {
                    configuration.texts.emplace(key, value);
                }
            }
        }
    } catch (const std::exception& failure) {
        logger.error("Ignoring {}: {}", file.string(), failure.what());
    }
}

} // namespace

Folders xdgFolders() {
    const Base::Path home = homeFolder();
    return {
        .configuration = folder("XDG_CONFIG_HOME", home / ".config"),
        .logs = folder("XDG_STATE_HOME", home / ".local/state"),
        .applicationSupport = folder("XDG_DATA_HOME", home / ".local/share"),
        .caches = folder("XDG_CACHE_HOME", home / ".cache"),
        .systemConfiguration = systemConfigurationFolders(),
    };
}

ApplicationConfiguration loadApplicationConfiguration(const Folders& folders) {
    ApplicationConfiguration configuration;
    addMissingKeys(configuration, folders.configuration);
    for (const Base::Path& folder : folders.systemConfiguration) {
        addMissingKeys(configuration, folder);
    }
    return configuration;
}

} // namespace Platform
