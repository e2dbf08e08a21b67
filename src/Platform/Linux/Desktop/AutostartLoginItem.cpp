/*
 * Starts the program at login by keeping one desktop entry in the autostart folder. That file is
 * the only state: the status is read from it afresh each time, enabling writes it whole, and
 * disabling deletes it. Nothing is cached, so a change that the desktop makes to the entry shows
 * at the next call.
 */
#include "Platform/Linux/Desktop/AutostartLoginItem.h"

#include "Base/Text.h"

#include <fmt/core.h>

namespace Platform {
namespace {

/// One argument of an Exec line, which is escaped twice: once as an argument and once as a value of the file.
std::string quotedArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char character : argument) {
        switch (character) {
        // One backslash becomes four, doubled for the argument and again for the file. In the same
        // way `a$b` becomes `a\\$b`, which reading the file turns into `a\$b` and reading the
        // argument into `a$b`.
        case '\\': quoted += R"(\\\\)"; break;
        case '"':
        case '`':
        case '$': quoted += {'\\', '\\', character}; break;
        // A single percent sign would begin a field code.
        case '%': quoted += "%%"; break;
        case '\n': quoted += "\\n"; break;
        default: quoted += character;
        }
    }
    return quoted + '"';
}

} // namespace

AutostartLoginItem::AutostartLoginItem(const Folders& folders, Base::Path executable)
    : entry_(folders.configuration / "autostart" / fmt::format("{}.desktop", bundleIdentifier)),
      executable_(std::move(executable)) {}

LoginItem::Status AutostartLoginItem::status() const {
    std::optional<Base::Bytes> content;
    try {
        content = Base::readFile(entry_);
    } catch (const std::system_error&) {
        // What we cannot read, the desktop cannot start either.
    }
    if (!content) {
        return Status::disabled;
    }
    for (const std::string_view line : Base::words(Base::asText(*content))) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
            return Status::disabled;
        }
    }
    return Status::enabled;
}

void AutostartLoginItem::enable() {
    const std::string entry = fmt::format("[Desktop Entry]\nType=Application\nName=Cavuno\nIcon={}\nExec={}\n",
                                          bundleIdentifier, quotedArgument(executable_.string()));
    Base::writeFileAtomically(entry_, Base::asBytes(entry), 0644);
}

void AutostartLoginItem::disable() {
    // An entry that is already gone is no error; other failures throw.
    std::filesystem::remove(entry_);
}

} // namespace Platform
