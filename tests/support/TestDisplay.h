#pragma once

#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <memory>

namespace Testing {

/// A private X server on a free display number, ready when the constructor returns.
class TestDisplay {
public:
    enum class Server {
        /// Quick to start; one output with one mode.
        xvfb,
        /// Xorg's dummy driver: the outputs DUMMY0, DUMMY1… and real mode switches.
        dummy,
    };

    struct Options {
        Server server = Server::xvfb;
        int width = 1280;
        int height = 720;
        /// For the server, such as {"-extension", "XTEST"} to go without that extension.
        std::vector<std::string> arguments = {};
    };

    TestDisplay() : TestDisplay(Options{}) {}
    explicit TestDisplay(const Options& options);

    /// Such as ":3".
    [[nodiscard]] const std::string& name() const { return name_; }

    /// A command that runs on this display, with a home folder of its own.
    [[nodiscard]] Command command(std::vector<std::string> arguments) const;

    /// Starts openbox and waits until it manages the screen.
    void startWindowManager();

    [[nodiscard]] Process& server() { return *server_; }

private:
    TemporaryFolder folder_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::string name_;
};

} // namespace Testing
