#include "support/Process.h"

#include "support/Await.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>

namespace Testing {
namespace {

/// A file in memory, so that a child that writes a lot never blocks on a reader.
Base::FileDescriptor memoryFile(std::string_view content = {}) {
    Base::FileDescriptor file(::memfd_create("process", MFD_CLOEXEC));
    Base::writeAll(file.get(), Base::asBytes(content));
    ::lseek(file.get(), 0, SEEK_SET);
    ::fcntl(file.get(), F_SETFL, O_APPEND);
    return file;
}

std::string contentOf(const Base::FileDescriptor& file) {
    std::string content(::lseek(file.get(), 0, SEEK_END), '\0');
    content.resize(std::max<ssize_t>(::pread(file.get(), content.data(), content.size(), 0), 0));
    return content;
}

/// Only what cannot lead a child to the user's own session is passed on.
std::vector<std::string> environmentWith(Environment variables) {
    for (const char* name : {"PATH", "TMPDIR", "CAVUNO_LOG", "ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            variables.emplace(name, value);
        }
    }
    variables.emplace("HOME", "/nonexistent");
    variables.emplace("LANG", "C.UTF-8");
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Process::Process(const Command& command)
    : name_(command.arguments.at(0)), output_(memoryFile()), errors_(memoryFile()) {
    const Base::FileDescriptor input = memoryFile(command.input);
    const std::vector<std::string> environment = environmentWith(command.environment);
    const std::vector<char*> argumentPointers = pointersTo(command.arguments);
    const std::vector<char*> environmentPointers = pointersTo(environment);

    // A successful exec closes the pipe; a failed one sends its reason through it.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        Base::throwSystemError("Starting " + name_);
    }
    const Base::FileDescriptor failureReader(ends[0]);
    Base::FileDescriptor failureWriter(ends[1]);

    id_ = ::fork();
    if (id_ < 0) {
        Base::throwSystemError("Starting " + name_);
    }
    if (id_ == 0) {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(input.get(), STDIN_FILENO);
        ::dup2(output_.get(), STDOUT_FILENO);
        ::dup2(errors_.get(), STDERR_FILENO);
        ::execvpe(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
        ::write(failureWriter.get(), &errno, sizeof errno);
        ::_exit(127);
    }
    failureWriter = {};
    if (int reason = 0; ::read(failureReader.get(), &reason, sizeof reason) > 0) {
        ::waitpid(id_, nullptr, 0);
        throw std::system_error(reason, std::generic_category(), "Starting " + name_);
    }
}

// Collected only here, after its group has been ended: until then the child keeps its id, which is also its group's.
// A collected id goes to another process before long where ids run to only 32,768, and ending the group then would
// end whatever new group has that id, such as another test's daemon.
Process::~Process() {
    ::kill(-id_, SIGTERM);
    ::kill(-id_, SIGCONT);
    std::ignore = eventually([this] { return !isRunning(); }, 5s);
    ::kill(-id_, SIGKILL);
    ::waitpid(id_, nullptr, 0);
}

bool Process::isRunning() {
    if (siginfo_t ended{};
        !status_ && ::waitid(P_PID, id_, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == id_) {
        status_ = ended.si_code == CLD_EXITED ? ended.si_status : 128 + ended.si_status;
    }
    return !status_;
}

void Process::signal(int number) {
    if (isRunning()) {
        ::kill(id_, number);
    }
}

int Process::wait(Base::Duration timeout) {
    if (!eventually([this] { return !isRunning(); }, timeout)) {
        throw std::runtime_error(fmt::format("{} is still running:\n{}", name_, errors()));
    }
    return *status_;
}

std::string Process::output() const {
    return contentOf(output_);
}

std::string Process::errors() const {
    return contentOf(errors_);
}

void Process::waitForOutput(std::string_view text, Base::Duration timeout) {
    const auto hasWritten = [&] { return (output() + errors()).find(text) != std::string::npos; };
    if (!eventually([&] { return !isRunning() || hasWritten(); }, timeout) || !hasWritten()) {
        throw std::runtime_error(fmt::format("{} never wrote \"{}\":\n{}{}", name_, text, output(), errors()));
    }
}

std::string run(const Command& command) {
    Process process(command);
    if (const int status = process.wait(); status != 0) {
        throw std::runtime_error(fmt::format("{} ended with {}:\n{}", command.arguments[0], status, process.errors()));
    }
    return process.output();
}

std::string builtProgram(std::string_view name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

} // namespace Testing
