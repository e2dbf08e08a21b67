/*
 * Starts an X server as a child process, learns from its output which display number it chose, and
 * hands out commands that carry that number in their environment. The window manager is a second
 * child, started on request through the same kind of command.
 */
#include "support/TestDisplay.h"

#include "Base/Text.h"
#include "support/Await.h"

#include <fmt/core.h>

namespace Testing {
namespace {

std::vector<std::string> serverArguments(const TestDisplay::Options& options, const TemporaryFolder& folder) {
    std::vector<std::string> arguments;
    if (options.server == TestDisplay::Server::xvfb) {
        arguments = {"Xvfb", "-screen", "0", fmt::format("{}x{}x24", options.width, options.height)};
    } else {
        // The server itself, not the wrapper that admits only users at the console.
        writeText(folder / "xorg.conf", readText(CAVUNO_DUMMY_XORG_CONFIGURATION));
        arguments = {"/usr/lib/xorg/Xorg", "-config",     folder / "xorg.conf", "-logfile",
                     folder / "xorg.log",  "-novtswitch", "-sharevts"};
    }
    // The server picks a free display and prints its number once it is ready. Without GLX it starts much sooner.
    arguments.insert(arguments.end(), {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-extension", "GLX"});
    // The caller's arguments follow the fixed ones, so an option with its value stays together.
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    return arguments;
}

} // namespace

TestDisplay::TestDisplay(const Options& options)
    : server_(std::make_unique<Process>(Command{serverArguments(options, folder_)})) {
    // The line end shows that the number is complete: without it, the "1" of "12" could be taken
    // for the display. A server that quits ends the wait early.
    if (!eventually([this] { return server_->output().ends_with('\n') || !server_->isRunning(); }, 60s) ||
        !server_->isRunning()) {
        throw std::runtime_error("The X server did not start:\n" + server_->errors());
    }
    name_ = fmt::format(":{}", Base::trimmed(server_->output()));
    if (options.server == Server::dummy) {
        // Xvfb got its size on its command line; the dummy server has to be switched to the mode
        // once it runs.
        run(command({"xrandr", "--output", "DUMMY0", "--mode", fmt::format("{}x{}", options.width, options.height)}));
    }
}

Command TestDisplay::command(std::vector<std::string> arguments) const {
    return {std::move(arguments), {{"DISPLAY", name_}, {"HOME", folder_.path()}}};
}

void TestDisplay::startWindowManager() {
    // Openbox runs the startup command when it has taken over the screen, so the echoed word is
    // the signal to go on.
    windowManager_ = std::make_unique<Process>(command({"openbox", "--sm-disable", "--startup", "echo managing"}));
    windowManager_->waitForOutput("managing");
}

} // namespace Testing
