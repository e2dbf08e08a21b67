#include "Relay/Server.h"

#include <fmt/core.h>
#include <sys/resource.h>
#include <sys/signalfd.h>

#include <algorithm>
#include <csignal>

namespace {

/// Each node takes a descriptor, and the usual soft limit is 1024.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

/// Becomes readable when the process is asked to end.
Base::FileDescriptor catchStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    return Base::FileDescriptor(signalfd(-1, &signals, SFD_CLOEXEC));
}

void serve(const Relay::Settings& settings) {
    raiseDescriptorLimit();
    Quon::Reactor reactor;
    const Base::FileDescriptor stopSignals = catchStopSignals();
    const Base::Hold stopping = reactor.watch(stopSignals.get(), [&] { reactor.stop(); });
    const Relay::Server server(reactor, settings);
    for (const Quon::SocketAddress& address : server.addresses()) {
        fmt::print("listening on {}\n", address.text());
    }
    std::fflush(stdout);
    reactor.run();
}

} // namespace

int main(int count, char** values) {
    const std::vector<std::string_view> arguments(values + std::min(count, 1), values + count);
    if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end()) {
        fmt::print("{}", Relay::usage);
        return 0;
    }
    try {
        serve(Relay::Settings::fromArguments(arguments));
        return 0;
    } catch (const std::invalid_argument& mistake) {
        fmt::print(stderr, "cavuno-relay: {}\nTry \"cavuno-relay --help\".\n", mistake.what());
        return 2;
    } catch (const std::exception& failure) {
        fmt::print(stderr, "cavuno-relay: {}\n", failure.what());
        return 1;
    }
}
