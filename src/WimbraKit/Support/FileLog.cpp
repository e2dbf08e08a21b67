#include "WimbraKit/Support/FileLog.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WimbraKit {
namespace {

constexpr std::uintmax_t standardMaxBytes = 1'000'000;

} // namespace

FileLog::FileLog(Base::Path url, std::uintmax_t maxBytes) : url_(std::move(url)), maxBytes_(maxBytes) {}

FileLog FileLog::named(std::string_view name, const Platform::Folders& folders) {
    return {folders.logs / "Cavuno" / fmt::format("{}.log", name), standardMaxBytes};
}

void FileLog::write(std::string_view message, Base::Date at) {
    queue_.post([this, line = fmt::format("{} {}\n", Base::iso8601(at), message)] { append(line); });
}

void FileLog::flush() {
    queue_.runAndWait([] {});
}

Base::Path FileLog::rotatedURL() const {
    return Base::Path(url_).replace_extension("1.log");
}

void FileLog::append(const std::string& line) const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(url_, error);
    if (error) {
        std::filesystem::create_directories(url_.parent_path(), error);
    } else if (size + line.size() > maxBytes_) {
        // Should the move fail, the file grows past its limit: that loses less than starting it again.
        std::filesystem::rename(url_, rotatedURL(), error);
    }
    const Base::FileDescriptor file(::open(url_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    struct stat before{};
    if (!file || ::fstat(file.get(), &before) != 0) {
        return; // The line is lost; the next one tries everything again.
    }
    // A file cut short by a crash ends inside a line, which this one must not continue.
    char last = '\n';
    const bool isCutShort =
        before.st_size > 0 && ::pread(file.get(), &last, 1, before.st_size - 1) == 1 && last != '\n';
    try {
        Base::writeAll(file.get(), Base::asBytes(isCutShort ? "\n" + line : line));
    } catch (const std::system_error&) {
        // So is one that did not fit, but it leaves no half behind for the next line to run on from.
        (void)::ftruncate(file.get(), before.st_size);
    }
}

} // namespace WimbraKit
