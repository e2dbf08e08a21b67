#include "Platform/Linux/Files/CrashRecorder.h"

#include "Base/Json.h"
#include "Base/Log.h"
#include "Base/Text.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstring>

// A record is text: the version, the signal's number, the time, and then one line for each frame of the stack.
namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "diagnostics"};
constexpr std::size_t headerLines = 3;

// Prepared in advance, because the handler may not allocate.
std::array<char, PATH_MAX> recordPath;
std::array<char, 64> versionLine;
std::array<char, 64 * 1024> handlerStack;

void writeLine(int file, std::string_view text) {
    if (::write(file, text.data(), text.size()) >= 0) {
        ::write(file, "\n", 1);
    }
}

void writeLine(int file, std::int64_t number) {
    std::array<char, 24> digits;
    writeLine(file, {digits.data(), std::to_chars(digits.begin(), digits.end(), number).ptr});
}

void recordCrash(int signal) {
    const int file = ::open(recordPath.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file >= 0) {
        writeLine(file, versionLine.data());
        writeLine(file, signal);
        writeLine(file, ::time(nullptr));
        std::array<void*, 64> frames;
        ::backtrace_symbols_fd(frames.data(), ::backtrace(frames.data(), frames.size()), file);
    }
    ::raise(signal); // The handler has been reset, so this ends the process as the fault would have.
}

DiagnosticPayload toPayload(std::string_view record) {
    const std::vector<std::string_view> lines = Base::split(Base::trimmed(record), '\n');
    const int signal = std::stoi(std::string(lines.at(1)));
    const Base::Date end(Base::toDuration(Base::Seconds(std::stoll(std::string(lines.at(2))))));
    const Base::Json crash{
        {"signal", signal},
        {"description", ::strsignal(signal)},
        {"callStack", std::vector(lines.begin() + headerLines, lines.end())},
    };
    return {Base::encodeJson({{"appVersion", lines[0]}, {"time", Base::iso8601(end)}, {"crash", crash}}), end};
}

} // namespace

CrashRecorder::CrashRecorder(const Folders& folders) : folder_(folders.logs / "Cavuno" / "Crashes") {}

void CrashRecorder::install(std::string_view applicationVersion) const {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    (folder_ / Base::UUID::random().text()).string().copy(recordPath.data(), recordPath.size() - 1);
    applicationVersion.copy(versionLine.data(), versionLine.size() - 1);

    // The first call loads the unwinder, which allocates.
    void* frame = nullptr;
    ::backtrace(&frame, 1);

    // A stack of its own lets the handler run after the main thread has overflowed its stack.
    const stack_t stack{.ss_sp = handlerStack.data(), .ss_size = handlerStack.size()};
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_handler = recordCrash;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

void CrashRecorder::deliver(const std::function<bool(const DiagnosticPayload&)>& keep) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
        try {
            if (!keep(toPayload(Base::asText(Base::readFile(entry).value())))) {
                continue;
            }
        } catch (const std::exception& failure) {
            logger.error("Dropping an incomplete crash record: {}", failure.what());
        }
        std::filesystem::remove(entry, ignored);
    }
}

} // namespace Platform
