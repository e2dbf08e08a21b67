#pragma once

#include "support/NetworkNamespace.h"
#include "support/TestBus.h"

namespace Testing {

/// The system bus and the Avahi daemon of one pretend computer. Avahi clients that are made inside its namespace talk
/// to this daemon; from the first `TestAvahi` on, none in this process can reach the real one.
class TestAvahi {
public:
    /// Starts both. `computer` outlives this.
    TestAvahi(const NetworkNamespace& computer, const std::string& hostName);

    /// Makes it the system bus of a child process, which must run inside the namespace.
    [[nodiscard]] static Environment environment();

    /// Ends the daemon and leaves the bus.
    void stop() { daemon_.reset(); }
    /// Returns once the daemon has claimed its host name on the network. Throws when it never does.
    void start();

private:
    const NetworkNamespace& computer_;
    TemporaryFolder folder_;
    TestBus bus_;
    std::unique_ptr<Process> daemon_;
};

} // namespace Testing
