#pragma once

#include "WimbraKit/Session/ConnectFailure.h"

namespace Cavuno {

namespace SessionStates {

/// A first connection is at this step.
struct Connecting {
    WimbraKit::ConnectStep step = WimbraKit::ConnectStep::reach;
    Base::Instant since;
    bool operator==(const Connecting&) const = default;
};

/// The host had admitted the session, and is being dialled again.
struct Reconnecting {
    /// Counts from 1.
    int attempt = 1;
    /// When the connection dropped.
    Base::Instant since;
    bool operator==(const Reconnecting&) const = default;
};

/// Nothing more happens until the user retries.
struct Failed {
    WimbraKit::ConnectFailure failure;
    WimbraKit::ConnectStep at = WimbraKit::ConnectStep::reach;
    bool operator==(const Failed&) const = default;
};

struct Streaming {
    bool operator==(const Streaming&) const = default;
};

using Any = std::variant<Connecting, Reconnecting, Failed, Streaming>;

} // namespace SessionStates

/// Where a client session stands: `if (const auto* failed = state.as<SessionStates::Failed>())`.
struct SessionState : SessionStates::Any {
    using SessionStates::Any::Any;

    template <typename Case>
    [[nodiscard]] const Case* as() const {
        return std::get_if<Case>(this);
    }

    bool operator==(const SessionState&) const = default;
};

} // namespace Cavuno
