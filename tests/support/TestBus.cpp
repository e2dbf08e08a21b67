/*
 * Runs a private dbus-daemon from a configuration written into a temporary folder, and talks to it
 * by running the gdbus tool with the bus address in its environment. The constructor returns only
 * after the daemon has printed its address, so clients can connect at once.
 */
#include "support/TestBus.h"

#include <cstdlib>

namespace Testing {
namespace {

constexpr std::string_view configuration = R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

} // namespace

// `folder_` is declared before `address_` and so already exists when the default socket path is
// built from it.
TestBus::TestBus(std::string address)
    : address_(address.empty() ? "unix:path=" + (folder_ / "bus").string() : std::move(address)) {
    writeText(folder_ / "bus.conf", configuration);
    daemon_ = std::make_unique<Process>(Command{{"dbus-daemon", "--config-file", folder_ / "bus.conf", "--address",
                                                 address_, "--nofork", "--nosyslog", "--print-address"}});
    // The address that the daemon prints ends in its guid, so this text shows that it is
    // listening.
    daemon_->waitForOutput("guid=");
}

void TestBus::useInThisProcess() const {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), true);
}

void TestBus::waitFor(const std::string& name) const {
    run({{"gdbus", "wait", "--session", "--timeout", "30", name}, environment()});
}

std::string TestBus::call(const std::string& service, const std::string& object, const std::string& method,
                          const std::vector<std::string>& arguments) const {
    Command command{{"gdbus", "call", "--session", "--dest", service, "--object-path", object, "--method", method},
                    environment()};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return run(command);
}

} // namespace Testing
