#pragma once

#include "Base/Clock.h"
#include "Base/FileDescriptor.h"
#include "Base/Files.h"

#include <map>

namespace Testing {

using Environment = std::map<std::string, std::string>;

struct Command {
    /// The program, looked up on the PATH, and its arguments.
    std::vector<std::string> arguments;
    /// Added to an environment from which the user's display, buses, sound server and folders have been removed.
    Environment environment = {};
    /// The whole of standard input.
    std::string input = {};
};

/// A child process in a process group of its own. The group is ended when this is destroyed, and only then is the child
/// collected, so that its id stays its own. The child also dies with the thread that started it. It inherits that
/// thread's namespaces.
class Process {
public:
    /// Throws when the program cannot be started, so that a missing package fails the test.
    explicit Process(const Command& command);
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    [[nodiscard]] pid_t id() const { return id_; }
    [[nodiscard]] bool isRunning();
    void signal(int number);

    /// The exit status, or 128 plus the signal that ended it. Throws when `timeout` passes first.
    int wait(Base::Duration timeout = 60s);

    /// What it has written so far.
    [[nodiscard]] std::string output() const;
    [[nodiscard]] std::string errors() const;

    /// Waits until standard output or standard error contains `text`. Throws, quoting both, if it never does.
    void waitForOutput(std::string_view text, Base::Duration timeout = 30s);

private:
    std::string name_;
    Base::FileDescriptor output_;
    Base::FileDescriptor errors_;
    pid_t id_ = 0;
    std::optional<int> status_;
};

/// Runs a command to its end and gives its standard output. Throws, quoting its errors, unless it exits with 0.
std::string run(const Command& command);

/// A program of this build, which lies beside the running test.
[[nodiscard]] std::string builtProgram(std::string_view name);

} // namespace Testing
