/*
 * Stores diagnostic payloads as files and keeps the folder down to a limit. `start` passes
 * payloads to `didReceive`, which formats the content, derives a file name from it, writes the
 * file if it is new and then prunes. The names carry the order and the identity of the reports, so
 * no index is kept.
 */
#include "WimbraKit/Support/DiagnosticReports.h"

#include "Base/Crypto.h"
#include "Base/Json.h"

#include <fmt/core.h>

namespace WimbraKit {
namespace {

constexpr std::string_view namePrefix = "diagnostic-";

/// Sorted and indented for a reader, or as delivered when it is not JSON.
Base::Bytes readable(const Base::Bytes& json) {
    try {
        return Base::toBytes(Base::parseJson(json).dump(2));
    } catch (const Base::Json::exception&) {
        return json;
    }
}

// The UTC stamp comes first, with fixed-width fields, so that names sort by time. Four digest
// bytes, written as eight hex digits, tell apart payloads that end in the same second.
std::string fileName(Base::ByteView content, Base::Date end) {
    const Base::SHA256Digest digest = Base::sha256(content);
    return fmt::format("{}{}-{}.json", namePrefix, Base::formatUTC(end, "%Y%m%d-%H%M%S"),
                       Base::toHex(std::span(digest).first(4)));
}

} // namespace

DiagnosticReports::DiagnosticReports(Base::Path directory, int limit)
    : directory_(std::move(directory)), limit_(limit) {}

Base::Path DiagnosticReports::defaultDirectory(const Platform::Folders& folders) {
    return folders.applicationSupport / Platform::bundleIdentifier / "Diagnostics";
}

void DiagnosticReports::start(Platform::DiagnosticSource& source) const {
    // The callback captures `this`, so this object must outlive any use the source makes of it.
    source.deliver([this](const Platform::DiagnosticPayload& payload) { return didReceive(payload); });
}

bool DiagnosticReports::didReceive(const Platform::DiagnosticPayload& payload) const {
    const Base::Bytes content = readable(payload.json);
    const Base::Path file = directory_ / fileName(content, payload.end);
    try {
        // The same payload yields the same name, so a repeated delivery finds its file and counts
        // as saved without another write.
        if (!std::filesystem::exists(file)) {
            Base::writeFileAtomically(file, content);
            prune();
        }
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::vector<Base::Path> DiagnosticReports::reports() const {
    std::vector<Base::Path> files;
    std::error_code ignored;
    // A folder that cannot be opened, for instance before the first report, gives an empty list
    // rather than an exception.
    for (const Base::Path& file : std::filesystem::directory_iterator(directory_, ignored)) {
        if (file.filename().string().starts_with(namePrefix) && file.extension() == ".json") {
            files.push_back(file);
        }
    }
    // Descending names are descending times, which `prune` relies on to find the oldest at the
    // back.
    std::sort(files.begin(), files.end(), std::greater());
    return files;
}

void DiagnosticReports::prune() const {
    std::error_code ignored;
    // With a limit of 3 and five files, the last two go. A negative limit counts as 0, which also
    // stops the loop from popping an empty list. A file that cannot be removed is skipped until
    // the next prune.
    for (std::vector<Base::Path> files = reports(); std::ssize(files) > std::max(limit_, 0); files.pop_back()) {
        std::filesystem::remove(files.back(), ignored);
    }
}

} // namespace WimbraKit
