#pragma once

#include "support/TestBus.h"

#include <chrono>
#include <memory>
#include <string>

namespace Testing {

/// A Secret Service that, like a keyring that has just started, names its default collection before it serves it: calls
/// of `member` on the collection find nothing there until one has been refused and `delay` has passed. It is open, and
/// holds at most the one item that is created in it.
class LateKeyring {
public:
    /// Serves `bus`, which outlives it.
    LateKeyring(const TestBus& bus, std::string member, std::chrono::milliseconds delay);
    ~LateKeyring();

    LateKeyring(const LateKeyring&) = delete;
    LateKeyring& operator=(const LateKeyring&) = delete;

private:
    class Service;
    std::unique_ptr<Service> service_;
};

} // namespace Testing
