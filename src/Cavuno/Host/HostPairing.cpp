/*
 * Takes a session from asking to pair to being approved, by two ways that meet in completePairing.
 * A token is redeemed at once. A request first passes the gate, then the exchange of commitment
 * and nonces yields a code, which is prompted until an answer, the timer or the session's end
 * settles it. One prompted session is kept at a time, and finishPairRequest gives up gate, prompt
 * and timer together. The approval is stored before the viewer gets its ticket.
 */
#include "Cavuno/Host/HostPairing.h"

#include "Base/Strings.h"
#include "GlissarkNet/Node.h"
#include "Platform/UserNotifications.h"

namespace Cavuno {
namespace {

using namespace WimbraKit;

bool isLocal(const Session& session) {
    return session.channel->scope() == NetworkScope::lan;
}

} // namespace

bool HostPairing::isOpenTo(const Session& session) const {
    // A live invite opens the host to a peer on any network; without one, the peer must be on the
    // local network and requests must be turned on.
    const bool isInviting = host_.state.pairing->offer(host_.services.executor.date()).has_value();
    return isInviting || (*host_.state.allowsLANPairRequests && isLocal(session));
}

bool HostPairing::pair(Session& session, std::string_view token) {
    const std::optional<std::string> ticket = *host_.state.ticket;
    // Tested before redeeming, so that a one-time token isn't spent while there is no ticket to
    // send back.
    if (!ticket) {
        return false;
    }
    const PairingOutcome outcome = host_.state.pairing.change([&](PairingRegistry& registry) {
        return registry.redeem(token, session.nodeID, host_.services.executor.date());
    });
    if (outcome == PairingOutcome::accepted) {
        // True only means that the session may go on: the device is saved in a task of its own,
        // which can still fail.
        session.spawn(completePairing(session, *ticket, false));
        return true;
    }
    sessionLogger.notice("Pairing {} failed: {}", Base::Private{session.name}, name(outcome));
    host_.log.write(session, "pairing failed: {}", name(outcome));
    return false;
}

bool HostPairing::receivePairRequest(Session& session, Base::ByteView commitment) {
    const auto refusal = pairGate_.admit(session.nodeID, session.channel->remoteIP(), isLocal(session),
                                         *host_.state.allowsLANPairRequests, host_.services.executor.uptime());
    if (refusal) {
        sessionLogger.notice("Pairing request refused: {}", name(*refusal));
        host_.log.write(session, "pairing request refused: {}", name(*refusal));
        return false;
    }
    // Set before the checks below, so a session refused by them still holds the gate. It is freed
    // by finishPairRequest, which goes by this flag.
    session.holdsPairGate = true;

    auto handshake = PairRequestHandshake::make(session.nodeID, host_.state.node.get()->nodeID());
    // A handshake that could not be made ends in the same refusal as a commitment that was not
    // accepted.
    auto hostNonce =
        handshake ? handshake->receiveRequest(commitment, PairRequestHandshake::randomNonce()) : std::nullopt;
    if (!hostNonce) {
        host_.log.write(session, "malformed pairing request");
        return false;
    }
    session.pairRequest = std::move(handshake);
    host_.log.write(session, "pairing request admitted");
    session.send(Messages::PairNonce{std::move(*hostNonce)});
    return true;
}

bool HostPairing::receivePairNonce(Session& session, Base::ByteView nonce) {
    // Asked again, because the setting may have been turned off since the request was admitted.
    if (!*host_.state.allowsLANPairRequests) {
        host_.log.write(session, "pairing requests turned off before the prompt");
        return false;
    }
    // A nonce that arrives without an admitted request gives no code, and is rejected like a wrong
    // one.
    std::optional<std::string> code = session.pairRequest ? session.pairRequest->receiveNonce(nonce) : std::nullopt;
    if (!code) {
        host_.log.write(session, "pairing request nonce rejected");
        return false;
    }
    session.channel->holdForPrompt();
    showPrompt(session, std::move(*code));
    return true;
}

void HostPairing::showPrompt(Session& session, std::string code) {
    const Base::UUID id = Base::UUID::random();
    host_.state.pairPrompt = PairPrompt{id, session.name.value(), std::move(code), pairGate_.offersDisable()};
    promptedSession_ = &session;
    // The callback refers to the session without owning it, so the session must be withdrawn
    // before it is destroyed. The id keeps an expiry from settling a later prompt.
    pairPromptTimer_ = host_.services.executor.postAfter(PairRequestGate::promptTimeout, [this, &session, id] {
        host_.log.write(session, "pairing request expired");
        resolvePairPrompt(id, Outcome::expired);
    });
    sessionLogger.notice("Pairing request from {}", Base::Private{session.name});
    host_.log.write(session, "pairing request prompt shown");
}

void HostPairing::resolvePairPrompt(Base::UUID id, Outcome outcome) {
    HostState& state = host_.state;
    // The user's answer and the expiry can both arrive. Whichever is first clears the prompt, and
    // the other ends here.
    if (!promptedSession_ || !*state.pairPrompt || state.pairPrompt.get()->id != id) {
        return;
    }
    Session& session = *promptedSession_;
    // A viewer that went without a word keeps its connection for seconds more. Approving it then would leave this
    // host trusting a device that never learns it was paired, and that is turned away when it asks to pair again.
    if (outcome == Outcome::allowed && !session.channel->isPeerHeard()) {
        outcome = Outcome::withdrawn;
        tellGoneBeforeAllow(session);
    }
    // This clears promptedSession_, so from here on only the reference taken above leads to the
    // session.
    finishPairRequest(session, outcome);

    const std::optional<std::string> ticket = *state.ticket;
    // Even an allowed request ends the session, with nothing saved, when there is no ticket to
    // give or the session was cancelled meanwhile.
    if (outcome != Outcome::allowed || !ticket || session.isCancelled()) {
        session.cancel();
        return;
    }
    host_.log.write(session, "pairing request allowed");
    session.spawn(completePairing(session, *ticket, true));
}

void HostPairing::tellGoneBeforeAllow(const Session& session) {
    sessionLogger.notice("Pairing request of {} allowed after it went away", Base::Private{session.name});
    host_.log.write(session, "pairing request allowed after the device went away");
    const std::string told = Base::localized(
        "{} went away before it was allowed, so nothing was saved. It can ask to pair again.", session.name.value());
    host_.state.lastError = told;
    // The exact text is kept so that settled() can tell whether the error on show is still this
    // one. Only the latest such device is remembered.
    goneBeforeAllow_ = GoneBeforeAllow{session.nodeID, told};
    host_.services.notifications.post(told);
}

void HostPairing::settled(std::string_view nodeID) {
    if (!goneBeforeAllow_ || goneBeforeAllow_->nodeID != nodeID) {
        return;
    }
    // Unless something newer has been said since.
    if (*host_.state.lastError == goneBeforeAllow_->told) {
        host_.state.lastError = std::nullopt;
    }
    goneBeforeAllow_.reset();
}

void HostPairing::cancelPromptedSession() {
    if (promptedSession_) {
        promptedSession_->cancel();
    }
}

void HostPairing::withdraw(Session& session) {
    // A session whose code is on show counts as withdrawn, and one that holds the gate without
    // having reached the prompt as abandoned. A session without the gate changes nothing.
    finishPairRequest(session, promptedSession_ == &session ? Outcome::withdrawn : Outcome::abandoned);
}

void HostPairing::finishPairRequest(Session& session, Outcome outcome) {
    // Clearing the flag while testing it makes a second call do nothing. After an answered prompt,
    // the session's later withdrawal thus can't finish the gate again, perhaps while another
    // session holds it.
    if (!std::exchange(session.holdsPairGate, false)) {
        return;
    }
    session.pairRequest.reset();
    pairGate_.finish(outcome, host_.services.executor.uptime());
    if (promptedSession_ == &session) {
        promptedSession_ = nullptr;
        host_.state.pairPrompt = std::nullopt;
        pairPromptTimer_.release();
    }
}

Base::Task<> HostPairing::completePairing(Session& session, std::string ticket, bool opensWindow) {
    // Read before saving, since the list then contains this device. With an empty list this is
    // true; a device that pairs again finds itself listed, so it is false.
    const bool isFirstDevice = host_.state.approvedDevices->devices().empty();
    session.isSavingPairing = true;
    const bool isSaved = co_await approve(session);
    session.isSavingPairing = false;
    // approve() has already told both users and arranged for the session to end.
    if (!isSaved) {
        co_return;
    }
    settled(session.nodeID);
    host_.state.lastPaired = session.name;
    host_.state.lastPairedWasFirst = isFirstDevice;
    sessionLogger.notice("Paired {}", session.loggedName());
    host_.log.write(session, "paired");
    host_.services.notifications.post(Base::localized("{} paired", session.name.value()));

    // A viewer that was approved already has been greeted and admitted, and only needs the ticket.
    if (session.isApproved) {
        session.send(Messages::Paired{ticket});
    } else {
        admission_.greet(session);
        session.send(Messages::Paired{ticket});
        admission_.welcomeApproved(session);
    }
    // Pairing by token passes false for opensWindow, so a first device that came by invite sets
    // lastPairedWasFirst but opens no window here.
    if (opensWindow && isFirstDevice) {
        host_.state.opensOnConnected = true;
        host_.state.connectedWindowRequests = *host_.state.connectedWindowRequests + 1;
    }
}

Base::Task<bool> HostPairing::approve(Session& session) {
    const ApprovedDevice device{session.nodeID, session.name.value()};
    std::string why;
    try {
        // The change gets its own copy of the device, as the one above is still needed for the
        // error text if storing throws.
        co_await host_.trustList.change([device](ApprovedDevices& devices) { devices.approve(device); });
        co_return true;
    } catch (const std::exception& failure) {
        why = failure.what();
    }
    sessionLogger.error("Saving approved devices failed: {}", why);
    host_.log.write(session, "saving approved devices failed: {}", why);
    // Both users are waiting for the pairing, and neither is to think that it was refused, or that it worked.
    const std::string error = Base::localized("Couldn’t save {}: {}", device.name, why);
    host_.state.pairingError = error;
    host_.state.lastError = error;
    host_.services.notifications.post(error);
    session.send(
        Messages::Notice{Base::localized("The Mac couldn’t save this device, so pairing didn’t finish: {}", why)});
    // Ending the session at once could cut off the notice just sent, hence the grace.
    session.cancelAfterGrace();
    co_return false;
}

} // namespace Cavuno
