#pragma once

#include "Base/Clock.h"

#include <map>
#include <optional>
#include <vector>

namespace WimbraKit {

/// Decides whether a stranger's pair request may start, so that nobody can pester the host's user with prompts.
/// A value without a clock; the host model owns the only one.
class PairRequestGate {
public:
    static constexpr std::size_t perPeerLimit = 3;
    static constexpr auto perPeerWindow = 3600s;
    /// How long the host's prompt waits for an answer.
    static constexpr auto promptTimeout = 60s;
    static constexpr std::size_t pauseFailures = 3;
    static constexpr auto pauseWindow = 600s;
    static constexpr auto pauseDuration = 600s;
    static constexpr std::size_t maxTracked = 64;

    enum class Refusal { disabled, notLocal, busy, rateLimited, paused };

    enum class Outcome {
        allowed,
        denied,
        expired,
        /// The connection ended while its prompt was shown.
        withdrawn,
        /// The connection ended before any prompt was shown.
        abandoned,
    };

    /// Nothing when the request is admitted. It then holds the gate until `finish`.
    [[nodiscard]] std::optional<Refusal> admit(const std::string& node, const std::optional<std::string>& address,
                                               bool isLocal, bool enabled, Base::Uptime now);
    void finish(Outcome outcome, Base::Uptime now);

    [[nodiscard]] bool isBusy() const { return isBusy_; }
    /// Stays in place after it has passed.
    [[nodiscard]] std::optional<Base::Uptime> pausedUntil() const { return pausedUntil_; }
    /// The next prompt should offer to turn pair requests off.
    [[nodiscard]] bool offersDisable() const { return offersDisable_; }

private:
    std::size_t recentRequests(const std::string& key, Base::Uptime now);
    void forgetOldestPeers();
    void countFailure(Base::Uptime now);

    bool isBusy_ = false;
    std::optional<Base::Uptime> pausedUntil_;
    bool offersDisable_ = false;
    /// Admission times by node and by address, oldest first; no list is empty.
    std::map<std::string, std::vector<Base::Uptime>> requests_;
    std::vector<Base::Uptime> failures_;
};

/// The enumerator's name, for logs.
[[nodiscard]] std::string_view name(PairRequestGate::Refusal refusal);
[[nodiscard]] std::string_view name(PairRequestGate::Outcome outcome);

} // namespace WimbraKit
