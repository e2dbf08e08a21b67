#pragma once

#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <memory>

namespace Testing {

/// A D-Bus of the test's own, on which anyone may do anything and no service starts by itself.
class TestBus {
public:
    /// Starts it, by default on a socket in a folder of its own. Throws when it does not come up.
    explicit TestBus(std::string address = {});

    [[nodiscard]] const std::string& address() const { return address_; }

    /// Makes it a child process's session bus.
    [[nodiscard]] Environment environment() const { return {{"DBUS_SESSION_BUS_ADDRESS", address_}}; }

    /// Makes it the session bus of this process, for libraries that take no address. It stays so after the bus has
    /// gone, so that nothing falls back to the user's.
    void useInThisProcess() const;

    /// Waits until a service has taken `name`.
    void waitFor(const std::string& name) const;

    /// Calls a method, with arguments in GVariant text, and gives its reply in the same notation.
    std::string call(const std::string& service, const std::string& object, const std::string& method,
                     const std::vector<std::string>& arguments = {}) const;

private:
    TemporaryFolder folder_;
    std::string address_;
    std::unique_ptr<Process> daemon_;
};

} // namespace Testing
