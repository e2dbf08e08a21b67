#include "support/TestAvahi.h"

#include <fmt/core.h>

#include <cstdlib>
#include <mutex>

namespace Testing {
namespace {

constexpr const char* busVariable = "DBUS_SYSTEM_BUS_ADDRESS";

// libdbus reads the address once for the whole process. An abstract socket belongs to its network namespace, so this
// one address names another bus on each pretend computer.
constexpr const char* busAddress = "unix:abstract=cavuno-test-system-bus";

// The daemon insists on its folder in /run, so it gets an empty /run of its own.
constexpr const char* launch =
    R"(mount -t tmpfs tmpfs /run && exec avahi-daemon --no-drop-root --no-chroot --no-rlimits --file "$0")";

} // namespace

TestAvahi::TestAvahi(const NetworkNamespace& computer, const std::string& hostName)
    : computer_(computer), bus_(computer.inside([] { return TestBus(busAddress); })) {
    static std::once_flag redirected;
    std::call_once(redirected, [] { ::setenv(busVariable, busAddress, true); });

    writeText(folder_ / "avahi.conf",
              fmt::format("[server]\nhost-name={}\nuse-ipv6=yes\n[wide-area]\nenable-wide-area=no\n", hostName));
    start();
}

Environment TestAvahi::environment() {
    return {{busVariable, busAddress}};
}

void TestAvahi::start() {
    const Base::Hold visit = computer_.enter();
    daemon_ = std::make_unique<Process>(
        Command{{"unshare", "--mount", "sh", "-c", launch, folder_ / "avahi.conf"}, environment()});
    daemon_->waitForOutput("Server startup complete");
}

} // namespace Testing
