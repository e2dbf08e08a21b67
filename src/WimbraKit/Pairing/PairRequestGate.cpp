/*
 * Limits pair requests to one at a time, to a few per peer, and to none for a while after repeated
 * failures. `admit` checks and records a request and marks the gate busy, and a later `finish`
 * frees it and judges the outcome. The caller passes the time into both, and old entries are
 * dropped when a list is next used. Admissions and failures are counted separately.
 */
#include "WimbraKit/Pairing/PairRequestGate.h"

#include <algorithm>
#include <utility>

namespace WimbraKit {
namespace {

void keepWithin(Base::Duration window, std::vector<Base::Uptime>& times, Base::Uptime now) {
    // An entry exactly as old as the window is dropped: one made at 0 s no longer counts at 3600 s
    // in a window of 3600 s.
    std::erase_if(times, [&](Base::Uptime time) { return now - time >= window; });
}

} // namespace

std::optional<PairRequestGate::Refusal> PairRequestGate::admit(const std::string& node,
                                                               const std::optional<std::string>& address, bool isLocal,
                                                               bool enabled, Base::Uptime now) {
    if (!enabled) {
        return Refusal::disabled;
    }
    if (!isLocal) {
        return Refusal::notLocal;
    }
    if (isBusy_) {
        return Refusal::busy;
    }
    if (pausedUntil_ && now < *pausedUntil_) {
        return Refusal::paused;
    }

    // A new key costs nothing, so the address is counted as well.
    std::vector keys{"node:" + node};
    if (address) {
        keys.push_back("ip:" + *address);
    }
    std::size_t busiest = 0;
    for (const std::string& key : keys) {
        busiest = std::max(busiest, recentRequests(key, now));
    }
    // Either key can refuse: a new node from an address with three recent admissions is turned
    // away. Nothing has been recorded yet, so refused requests do not count.
    if (busiest >= perPeerLimit) {
        return Refusal::rateLimited;
    }

    for (const std::string& key : keys) {
        requests_[key].push_back(now);
    }
    forgetOldestPeers();
    isBusy_ = true;
    return std::nullopt;
}

void PairRequestGate::finish(Outcome outcome, Base::Uptime now) {
    // A call without an admitted request is ignored. An abandoned request frees the gate and
    // leaves the failures alone, but its admission still counts against the peer.
    if (!std::exchange(isBusy_, false) || outcome == Outcome::abandoned) {
        return;
    }
    // The offer lasts until the next outcome that counts, and `countFailure` may renew it.
    offersDisable_ = false;
    if (outcome == Outcome::allowed) {
        failures_.clear();
    } else {
        countFailure(now);
    }
}

std::size_t PairRequestGate::recentRequests(const std::string& key, Base::Uptime now) {
    std::vector<Base::Uptime>& times = requests_[key];
    keepWithin(perPeerWindow, times, now);
    const std::size_t count = times.size();
    // The lookup creates a missing entry, so an empty one is removed again. `forgetOldestPeers`
    // calls `back()` on each list and relies on this.
    if (count == 0) {
        requests_.erase(key);
    }
    return count;
}

void PairRequestGate::forgetOldestPeers() {
    while (requests_.size() > maxTracked) {
        // Drops the key whose latest admission lies furthest back, not the one first seen.
        requests_.erase(std::ranges::min_element(requests_, {}, [](const auto& peer) { return peer.second.back(); }));
    }
}

void PairRequestGate::countFailure(Base::Uptime now) {
    keepWithin(pauseWindow, failures_, now);
    failures_.push_back(now);
    // Failures at 0, 300 and 599 s pause the gate until 1199 s. Had the third come at 600 s, the
    // first would have expired and left only two.
    if (failures_.size() >= pauseFailures) {
        failures_.clear();
        pausedUntil_ = now + pauseDuration;
        offersDisable_ = true;
    }
}

std::string_view name(PairRequestGate::Refusal refusal) {
    // Indexed by the enumerator's value, so the order must match the enumeration. The same holds
    // for the outcomes below.
    constexpr std::string_view names[] = {"disabled", "notLocal", "busy", "rateLimited", "paused"};
    return names[static_cast<int>(refusal)];
}

std::string_view name(PairRequestGate::Outcome outcome) {
    constexpr std::string_view names[] = {"allowed", "denied", "expired", "withdrawn", "abandoned"};
    return names[static_cast<int>(outcome)];
}

} // namespace WimbraKit
