#include "Quon/Incoming.h"

#include "Quon/Engine/Engine.h"

namespace Quon {
namespace {

Base::Task<Connection> acceptAttempt(std::shared_ptr<IncomingState> state) {
    state->markAnswered();
    co_return co_await ConnectionState::establish(
        state->mailbox, [attempt = state->attempt](Engine& engine, std::shared_ptr<ConnectionState> connection) {
            engine.accept(*attempt, connection);
        });
}

} // namespace

IncomingState::~IncomingState() {
    if (!isAnswered_) {
        postRefusal();
    }
}

void IncomingState::markAnswered() {
    if (isAnswered_.exchange(true)) {
        throw Error(Error::Kind::misuse, "the attempt has already been answered");
    }
}

void IncomingState::postRefusal() const {
    mailbox->post([attempt = attempt](Engine& engine) { engine.reception().refuse(*attempt); });
}

IncomingAddress Incoming::remoteAddress() const {
    return state_->attempt->address;
}

bool Incoming::isRemoteAddressValidated() const {
    return state_->attempt->isValidated();
}

void Incoming::retry() const {
    if (isRemoteAddressValidated()) {
        throw Error(Error::Kind::misuse, "a dialler answers only one retry");
    }
    state_->markAnswered();
    state_->mailbox->post([attempt = state_->attempt](Engine& engine) { engine.reception().retry(*attempt); });
}

void Incoming::refuse() const {
    state_->markAnswered();
    state_->postRefusal();
}

Base::Task<Connection> Incoming::accept() const {
    return acceptAttempt(state_);
}

} // namespace Quon
