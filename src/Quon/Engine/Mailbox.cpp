#include "Quon/Engine/Mailbox.h"

#include "Quon/Engine/Engine.h"

namespace Quon {

void Mailbox::open(Engine& engine) {
    const std::lock_guard lock(mutex_);
    engine_ = &engine;
}

bool Mailbox::post(Letter letter) {
    const std::lock_guard lock(mutex_);
    if (engine_ != nullptr) {
        engine_->reactor().post([engine = engine_, letter = std::move(letter)] { letter(*engine); });
    }
    return engine_ != nullptr;
}

void Mailbox::close() {
    const std::lock_guard lock(mutex_);
    if (Engine* engine = std::exchange(engine_, nullptr)) {
        engine->reactor().post([engine] { engine->shutDown(); });
    }
}

} // namespace Quon
