#include "Quon/PortMapping/PortMapper.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>

namespace Quon {
namespace {

constexpr Base::Duration retryPause = 10min;
constexpr Base::Duration shortestRenewalPause = 10s;

/// miniupnpc writes to its sockets without guarding against a router that has hung up.
void blockBrokenPipeSignal() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

} // namespace

PortMapper::PortMapper(Reactor& reactor, std::uint16_t localPort, Callback onResult)
    : reactor_(reactor),
      localPort_(localPort),
      onResult_(std::move(onResult)),
      thread_([this](const std::stop_token& stop) { run(stop); }) {}

void PortMapper::refresh() {
    const std::lock_guard lock(mutex_);
    needsRefresh_ = true;
    wake_.notify_one();
}

void PortMapper::run(const std::stop_token& stop) {
    pthread_setname_np(pthread_self(), "quon.portmap");
    blockBrokenPipeSignal();
    while (!stop.stop_requested()) {
        const std::optional<Gateway::Lease> lease = acquire(stop);
        const bool isUsable = lease && lease->external.isUnicast();
        reactor_.post(std::bind_front(onResult_, isUsable ? std::optional(lease->external) : std::nullopt));

        const auto pause = lease ? std::clamp(lease->lifetime / 2, shortestRenewalPause, retryPause) : retryPause;
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, stop, pause, [this] { return std::exchange(needsRefresh_, false); });
    }
    if (gateway_) {
        gateway_->unmap();
    }
}

std::optional<Gateway::Lease> PortMapper::acquire(const std::stop_token& stop) {
    if (const auto renewed = gateway_ ? gateway_->map() : std::nullopt) {
        return renewed;
    }
    for (const auto find : {findNatPmpGateway, findUpnpGateway}) {
        gateway_ = stop.stop_requested() ? nullptr : find(localPort_);
        if (const auto lease = gateway_ ? gateway_->map() : std::nullopt) {
            return lease;
        }
    }
    gateway_.reset();
    return std::nullopt;
}

} // namespace Quon
