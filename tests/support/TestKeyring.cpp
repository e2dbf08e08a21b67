#include "support/TestKeyring.h"

#include "support/Await.h"

namespace Testing {
namespace {

const std::string secretsName = "org.freedesktop.secrets";

} // namespace

TestKeyring::TestKeyring(const TestBus& bus) : bus_(bus) {
    restart();
}

void TestKeyring::lock() const {
    bus_.call(secretsName, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
              {"[objectpath '/org/freedesktop/secrets/collection/login']"});
}

void TestKeyring::restart() {
    daemon_.reset();
    const auto isGone = [&] {
        return bus_.call("org.freedesktop.DBus", "/", "org.freedesktop.DBus.NameHasOwner", {secretsName})
            .starts_with("(false");
    };
    if (!eventually(isGone)) {
        throw std::runtime_error("the bus has another keyring");
    }

    Environment environment = bus_.environment();
    environment["HOME"] = home_.path();
    environment["XDG_RUNTIME_DIR"] = home_.path();
    daemon_ = std::make_unique<Process>(
        Command{{"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, environment, "password"});
    bus_.waitFor(secretsName);
}

} // namespace Testing
