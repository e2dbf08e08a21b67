#pragma once

#include "Cavuno/Host/SessionDispatch.h"

namespace Cavuno {

/// Runs each connection as a session, from the gate that turns strangers away to the one end that all sessions share.
class SessionRunner {
public:
    SessionRunner(HostContext host, DisplayAwakeHold& awake, SessionDispatch& dispatch, HostPairing& pairing,
                  Admission& admission, SessionInput& input)
        : host_(host), awake_(awake), dispatch_(dispatch), pairing_(pairing), admission_(admission), input_(input) {}

    void accept(std::shared_ptr<GlissarkNet::MessageChannel> channel);

    /// Has given everything back when it returns.
    void endAllNow();

private:
    Base::Task<> run(Session& session);
    [[nodiscard]] bool passesGate(Session& session);
    Base::Task<> receive(Session& session);
    Base::Task<> endSession(Session& session);
    void retire(const Session& session);

    HostContext host_;
    DisplayAwakeHold& awake_;
    SessionDispatch& dispatch_;
    HostPairing& pairing_;
    Admission& admission_;
    SessionInput& input_;
};

} // namespace Cavuno
