#include "Platform/Linux/Desktop/TerminationSignals.h"

#include <sys/eventfd.h>

#include <csignal>

namespace Platform {
namespace {

// Never closed: a signal may arrive while the application is already shutting down.
int bell = -1;

} // namespace

Base::Hold onTerminationSignal(Base::EventLoop& loop, std::function<void()> handler) {
    bell = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct sigaction action{};
    action.sa_handler = [](int) { ::eventfd_write(bell, 1); };
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    return loop.watch(bell, [handler = std::move(handler)] {
        if (eventfd_t rings = 0; ::eventfd_read(bell, &rings) == 0) {
            handler();
        }
    });
}

} // namespace Platform
