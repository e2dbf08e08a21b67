#pragma once

#include "Base/EventLoop.h"
#include "Platform/Folders.h"

namespace WimbraKit {

/// A text log on disk, one stamped line an event, with one older generation. Any thread may write; the disk is touched
/// on the log's own thread, and no failure reaches the caller.
class FileLog {
public:
    FileLog(Base::Path url, std::uintmax_t maxBytes);

    /// The standard log of that name.
    [[nodiscard]] static FileLog named(std::string_view name, const Platform::Folders& folders);

    /// `message` is written as given: pass a peer's words through `Base::asOneLine`.
    void write(std::string_view message, Base::Date at);

    /// Returns once every line written so far is in the file.
    void flush();

    [[nodiscard]] const Base::Path& url() const { return url_; }
    [[nodiscard]] Base::Path rotatedURL() const;

private:
    void append(const std::string& line) const;

    const Base::Path url_;
    const std::uintmax_t maxBytes_;
    Base::EventThread queue_{"filelog"};
};

} // namespace WimbraKit
