#pragma once

#include "support/TestBus.h"

namespace Testing {

/// A GNOME Keyring of the test's own, empty and unlocked at first. It has no way to ask for its password, so once it
/// is locked it behaves as if the user dismissed every prompt.
class TestKeyring {
public:
    /// Serves `bus`, which outlives it. Throws when it does not come up.
    explicit TestKeyring(const TestBus& bus);

    void lock() const;

    /// As after logging in again: a new daemon, unlocked, with what the last one stored.
    void restart();

private:
    const TestBus& bus_;
    TemporaryFolder home_;
    std::unique_ptr<Process> daemon_;
};

} // namespace Testing
