#pragma once

#include "Quon/Error.h"

#include <functional>
#include <mutex>

namespace Quon {

class Engine;

/// How handles on any thread reach the engine on its own. They share it, so it may outlive the engine.
class Mailbox {
public:
    using Letter = std::function<void(Engine&)>;

    void open(Engine& engine);
    /// Answers false once the mailbox is closed.
    bool post(Letter letter);
    /// Has the engine shut down after the letters posted so far.
    void close();

private:
    std::mutex mutex_;
    Engine* engine_ = nullptr;
};

inline Error endpointClosed() {
    return {Error::Kind::closedLocally, "the endpoint is closed"};
}

} // namespace Quon
