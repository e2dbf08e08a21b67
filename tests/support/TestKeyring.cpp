/*
 * Runs gnome-keyring-daemon as a child on a given test bus and drives it by D-Bus calls.
 * Construction is simply a first restart. The home folder outlives the daemons, which is how a
 * later one finds what an earlier one stored.
 */
#include "support/TestKeyring.h"

#include "support/Await.h"

namespace Testing {
namespace {

const std::string secretsName = "org.freedesktop.secrets";
const std::string loginKeyring = "/org/freedesktop/secrets/collection/login";

} // namespace

TestKeyring::TestKeyring(const TestBus& bus) : bus_(bus) {
    restart();
}

void TestKeyring::lock() const {
    bus_.call(secretsName, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
              {"[objectpath '" + loginKeyring + "']"});
}

void TestKeyring::restart() {
    // The old daemon has to go first, as the check below waits for its name to be free.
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
    // `--unlock` reads the password from standard input. It has to stay the same across restarts,
    // or the stored login keyring would not open.
    daemon_ = std::make_unique<Process>(
        Command{{"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, environment, "password"});
    bus_.waitFor(secretsName);
    // A desktop's login keyring is open before its programs start; the daemon may answer on the bus before that.
    const auto isOpen = [&] {
        try {
            return bus_
                .call(secretsName, loginKeyring, "org.freedesktop.DBus.Properties.Get",
                      {"org.freedesktop.Secret.Collection", "Locked"})
                .starts_with("(<false>");
        } catch (const std::runtime_error&) {
            // A failed call, as while the collection is not there yet, counts as not open and is
            // tried again.
            return false;
        }
    };
    if (!eventually(isOpen)) {
        throw std::runtime_error("the keyring did not open its login collection");
    }
}

} // namespace Testing
