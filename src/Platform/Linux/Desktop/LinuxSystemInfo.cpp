/*
 * Gathers the computer's name, its model and the kernel's version from small text files. A file
 * that is missing or cannot be read counts as empty text, which ends as an absent name or as
 * version numbers left at their defaults. Names are cleaned before they are judged, so a file with
 * nothing but blanks makes the search go on to the next one.
 */
#include "Platform/Linux/Desktop/LinuxSystemInfo.h"

#include "Base/Text.h"

#include <charconv>
#include <system_error>

namespace Platform {
namespace {

std::string textOf(const Base::Path& file) {
    try {
        return std::string(Base::asText(Base::readFile(file).value_or(Base::Bytes{})));
    } catch (const std::system_error&) {
        return {};
    }
}

/// These texts go on the wire, where a peer refuses ill-formed UTF-8.
std::optional<std::string> asName(std::string_view text) {
    // Device tree strings end in a NUL, so the text is cut there. Without one, `find` gives `npos`
    // and the whole text stays.
    const std::string wellFormed = Base::toUTF8(Base::scalars(text.substr(0, text.find('\0'))));
    const std::string_view name = Base::trimmed(wellFormed);
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

/// The right side of an assignment in shell syntax.
std::string unquoted(std::string_view value) {
    std::string text;
    char quote = 0;
    for (std::size_t index = 0; index < value.size(); ++index) {
        const char character = value[index];
        // Within single quotes a backslash is plain text, and so is one that ends the value.
        // Elsewhere it makes the next character literal: `"a\"b"` gives `a"b`.
        if (character == '\\' && quote != '\'' && index + 1 < value.size()) {
            text += value[++index];
        } else if (quote == 0 && (character == '"' || character == '\'')) {
            quote = character;
        } else if (character == quote) {
            quote = 0;
        } else {
            text += character;
        }
    }
    return text;
}

std::optional<std::string> firstName(const Base::Path& root, std::initializer_list<const char*> files) {
    for (const char* file : files) {
        if (auto name = asName(textOf(root / file))) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> computerName(const Base::Path& root) {
    constexpr std::string_view assignment = "PRETTY_HOSTNAME=";
    const std::string machineInfo = textOf(root / "etc/machine-info");
    for (const std::string_view line : Base::split(machineInfo, '\n')) {
        if (line.starts_with(assignment)) {
            // An assignment that comes out empty is passed over, so that the plain host name can
            // still serve.
            if (auto name = asName(unquoted(line.substr(assignment.size())))) {
                return name;
            }
        }
    }
    return firstName(root, {"proc/sys/kernel/hostname", "etc/hostname"});
}

/// Reads as much of "6.1.0-18-amd64" as is a version.
SystemInfo::Version parseVersion(std::string_view release) {
    SystemInfo::Version version;
    const char* position = release.data();
    const char* end = position + release.size();
    for (int* number : {&version.major, &version.minor, &version.patch}) {
        // Without digits `from_chars` leaves the number as it was. In the example 6 and 1 are
        // followed by dots, and the hyphen after 0 ends the reading.
        position = std::from_chars(position, end, *number).ptr;
        if (position == end || *position++ != '.') {
            break;
        }
    }
    return version;
}

} // namespace

SystemInfo readSystemInfo(const Base::Path& root) {
    return {
        .computerName = computerName(root),
        .modelIdentifier = firstName(root, {"sys/class/dmi/id/product_name", "sys/firmware/devicetree/base/model"}),
        .version = parseVersion(textOf(root / "proc/sys/kernel/osrelease")),
    };
}

} // namespace Platform
