#pragma once

#include "WimbraKit/Session/ConnectFailure.h"

#include <vector>

namespace WimbraKit {

namespace ConnectEvents {

struct RouteChosen {
    Transport route = Transport::lan;
    bool operator==(const RouteChosen&) const = default;
};

struct HelloReceived {
    std::uint16_t protocolVersion = 0;
    bool operator==(const HelloReceived&) const = default;
};

struct Error {
    ConnectFailure failure;
    bool operator==(const Error&) const = default;
};

struct ChannelOpened {
    bool operator==(const ChannelOpened&) const = default;
};

struct PairCodeShown {
    bool operator==(const PairCodeShown&) const = default;
};

struct DisplayListReceived {
    bool operator==(const DisplayListReceived&) const = default;
};

struct FirstFrameShown {
    bool operator==(const FirstFrameShown&) const = default;
};

/// Time has passed. A timeout is noticed only on this event.
struct Tick {
    bool operator==(const Tick&) const = default;
};

} // namespace ConnectEvents

using ConnectEvent =
    std::variant<ConnectEvents::RouteChosen, ConnectEvents::HelloReceived, ConnectEvents::Error,
                 ConnectEvents::ChannelOpened, ConnectEvents::PairCodeShown, ConnectEvents::DisplayListReceived,
                 ConnectEvents::FirstFrameShown, ConnectEvents::Tick>;

/// Which step a first connection is in, until when it may stay there, and how it ended. A value without a timer: its
/// owner delivers a `Tick` at the deadline.
class ConnectProgress {
public:
    /// How long a step runs before its help is worth showing.
    static constexpr auto helpDelay = 3s;
    /// How long a session that lost its connection keeps trying.
    static constexpr auto reconnectLimit = 15s;

    struct Active {
        ConnectStep step;
        Base::Instant since;
        bool operator==(const Active&) const = default;
    };
    struct Failed {
        ConnectFailure failure;
        ConnectStep at;
        bool operator==(const Failed&) const = default;
    };
    struct Done {
        bool operator==(const Done&) const = default;
    };
    /// `Failed` and `Done` are final.
    using Phase = std::variant<Active, Failed, Done>;

    /// `sessionVersion` is the version that the viewer offers.
    ConnectProgress(bool includesApproval, std::uint16_t sessionVersion, Transport route, Base::Instant now);

    /// An event that does not fit the step changes nothing.
    void handle(const ConnectEvent& event, Base::Instant now);

    [[nodiscard]] bool includesApproval() const { return includesApproval_; }
    [[nodiscard]] std::uint16_t sessionVersion() const { return sessionVersion_; }
    [[nodiscard]] Transport route() const { return route_; }
    [[nodiscard]] const Phase& phase() const { return phase_; }
    [[nodiscard]] std::optional<Base::Instant> deadline() const { return deadline_; }
    [[nodiscard]] Base::Instant startedAt() const { return startedAt_; }
    [[nodiscard]] std::optional<Base::Instant> endedAt() const { return endedAt_; }
    [[nodiscard]] Base::Duration elapsed(Base::Instant now) const { return endedAt_.value_or(now) - startedAt_; }

    [[nodiscard]] std::vector<ConnectStep> steps() const;
    /// The active step, or the one that failed.
    [[nodiscard]] std::optional<ConnectStep> step() const;
    /// "Timed out (6 s)", after a timeout.
    [[nodiscard]] std::optional<std::string> stepReason() const;
    [[nodiscard]] std::optional<std::string> help(std::optional<PlatformName> host) const;

    bool operator==(const ConnectProgress&) const = default;

private:
    void hearHello(std::uint16_t version, Base::Instant now);
    void enter(ConnectStep step, Base::Instant now);
    void allow(std::chrono::seconds limit, Base::Instant from);
    void end(Phase phase, Base::Instant now);

    bool includesApproval_;
    std::uint16_t sessionVersion_;
    Transport route_;
    Phase phase_ = Done{};
    std::optional<Base::Instant> deadline_;
    Base::Instant startedAt_;
    std::optional<Base::Instant> endedAt_;
    std::chrono::seconds limit_{};
    bool heardHello_ = false;
};

} // namespace WimbraKit
