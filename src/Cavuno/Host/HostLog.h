#pragma once

#include "Base/Log.h"
#include "WimbraKit/Support/FileLog.h"

namespace Cavuno {

class Session;

constexpr Base::Logger sessionLogger{Base::hostSubsystem, "session"};

/// The host's events in its text log. Whatever a line quotes, it stays one line.
class HostLog {
public:
    HostLog(Base::Executor& clock, const Platform::Folders& folders)
        : clock_(clock), file_(WimbraKit::FileLog::named("host", folders)) {}

    template <typename... Args>
    void write(fmt::format_string<Args...> format, Args&&... args) {
        writeLine(fmt::vformat(format, fmt::make_format_args(args...)));
    }

    /// A line about a peer begins with the start of its node ID.
    template <typename... Args>
    void write(const Session& session, fmt::format_string<Args...> format, Args&&... args) {
        writeLine(session, fmt::vformat(format, fmt::make_format_args(args...)));
    }

    [[nodiscard]] WimbraKit::FileLog& file() { return file_; }

private:
    void writeLine(std::string_view line);
    void writeLine(const Session& session, std::string_view event);

    Base::Executor& clock_;
    WimbraKit::FileLog file_;
};

} // namespace Cavuno
