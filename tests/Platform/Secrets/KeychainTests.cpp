#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "support/TestDisplay.h"
#include "support/TestKeyring.h"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace Platform {
namespace {

using Base::Bytes;
using Kind = KeychainError::Kind;

const Keychain::ItemName key{"llc.hollbet.test", "key"};

std::optional<Kind> failureOf(const std::function<void()>& operation) {
    try {
        operation();
        return std::nullopt;
    } catch (const KeychainError& error) {
        return error.kind;
    }
}

/// A Secret Service that, like a keyring that has just started, names its default collection before it serves it: calls
/// of `member` on the collection find nothing there until one has been refused and `delay` has passed. It is open, and
/// holds at most the one item that is created in it.
class LateKeyring {
public:
    LateKeyring(const Testing::TestBus& bus, std::string member, std::chrono::milliseconds delay)
        : address_(bus.address()), member_(std::move(member)), delay_(delay), loop_(g_main_loop_new(context_, false)) {
        std::promise<void> ready;
        thread_ = std::thread([&] { serve(ready); });
        ready.get_future().get();
    }

    ~LateKeyring() {
        g_main_loop_quit(loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    LateKeyring(const LateKeyring&) = delete;
    LateKeyring& operator=(const LateKeyring&) = delete;

private:
    static constexpr const char* interfaces = R"xml(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg type="s" direction="in"/><arg type="v" direction="in"/><arg type="v" direction="out"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SearchItems">
      <arg type="a{ss}" direction="in"/><arg type="ao" direction="out"/><arg type="ao" direction="out"/>
    </method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="CreateItem">
      <arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/><arg type="b" direction="in"/>
      <arg type="o" direction="out"/><arg type="o" direction="out"/>
    </method>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Items" type="ao" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Attributes" type="a{ss}" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
</node>)xml";
    static constexpr const char* servicePath = "/org/freedesktop/secrets";
    static constexpr const char* collectionPath = "/org/freedesktop/secrets/collection/login";
    static constexpr const char* itemPath = "/org/freedesktop/secrets/collection/login/1";

    void serve(std::promise<void>& ready) {
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        GDBusConnection* connection =
            g_dbus_connection_new_for_address_sync(address_.c_str(),
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, &error);
        g_assert_no_error(error);
        const guint filter = g_dbus_connection_add_filter(connection, &LateKeyring::filter, this, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interfaces, &error);
        g_assert_no_error(error);
        static const GDBusInterfaceVTable vtable{.method_call = &LateKeyring::answer,
                                                 .get_property = &LateKeyring::property};
        std::vector<guint> registered;
        for (const auto& [path, interface] : {std::pair(servicePath, 0), {collectionPath, 1}, {itemPath, 2}}) {
            registered.push_back(g_dbus_connection_register_object(connection, path, node->interfaces[interface],
                                                                   &vtable, this, nullptr, &error));
            g_assert_no_error(error);
        }
        GVariant* owned = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.secrets", 4U), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        g_assert_no_error(error);
        g_variant_unref(owned);
        ready.set_value();

        g_main_loop_run(loop_);
        for (const guint id : registered) {
            g_dbus_connection_unregister_object(connection, id);
        }
        g_dbus_connection_remove_filter(connection, filter);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(context_);
    }

    /// Answers for the missing collection as GNOME Keyring does for a path that it does not know.
    static GDBusMessage* filter(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, void* self) {
        auto& keyring = *static_cast<LateKeyring*>(self);
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
            g_strcmp0(g_dbus_message_get_path(message), collectionPath) != 0 ||
            g_dbus_message_get_member(message) != keyring.member_ || keyring.isServing()) {
            return message;
        }
        GDBusMessage* reply =
            g_dbus_message_new_method_error(message, "org.freedesktop.DBus.Error.UnknownMethod",
                                            "Object does not exist at path \u201c%s\u201d", collectionPath);
        g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref(reply);
        g_object_unref(message);
        return nullptr;
    }

    bool isServing() {
        const auto now = std::chrono::steady_clock::now();
        if (!askedAt_) {
            askedAt_ = now;
        }
        return now - *askedAt_ >= delay_;
    }

    static void answer(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, void* self) {
        auto& keyring = *static_cast<LateKeyring*>(self);
        const std::string_view name = method;
        if (name == "OpenSession") {
            const char* algorithm = nullptr;
            g_variant_get(parameters, "(&sv)", &algorithm, nullptr);
            if (std::string_view(algorithm) != "plain") {
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                                           "Only plain sessions");
                return;
            }
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(vo)", g_variant_new_string(""), "/org/freedesktop/secrets/session/1"));
        } else if (name == "ReadAlias") {
            const char* alias = nullptr;
            g_variant_get(parameters, "(&s)", &alias);
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(o)", std::string_view(alias) == "default" ? collectionPath : "/"));
        } else if (name == "CreateItem") {
            keyring.hasItem_ = true;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(oo)", itemPath, "/"));
        } else {
            GVariantBuilder found;
            g_variant_builder_init(&found, G_VARIANT_TYPE_OBJECT_PATH_ARRAY);
            if (keyring.hasItem_) {
                g_variant_builder_add(&found, "o", itemPath);
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(aoao)", &found, nullptr));
        }
    }

    static GVariant* property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                              void*) {
        const std::string_view property = name;
        if (property == "Label") {
            return g_variant_new_string("Login");
        }
        if (property == "Locked") {
            return g_variant_new_boolean(false);
        }
        if (property == "Created" || property == "Modified") {
            return g_variant_new_uint64(0);
        }
        if (property == "Attributes") {
            return g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0);
        }
        if (property == "Collections") {
            return g_variant_new_objv(&collectionPath, 1);
        }
        return g_variant_new_objv(nullptr, 0);
    }

    const std::string address_;
    const std::string member_;
    const std::chrono::milliseconds delay_;
    GMainContext* const context_ = g_main_context_new();
    GMainLoop* const loop_;
    std::thread thread_;
    std::optional<std::chrono::steady_clock::time_point> askedAt_;
    bool hasItem_ = false;
};

struct SecretService : testing::Test {
    SecretService() { bus.useInThisProcess(); }

    Testing::TestBus bus;
    SecretServiceKeychain keychain;
};

TEST_F(SecretService, KeepsAnyBytesUnderTheirOwnNameAcrossALogin) {
    Testing::TestKeyring keyring(bus);
    const Bytes binary{0, 0xFF, '\n', 0x80, 0};
    EXPECT_EQ(keychain.read(key), std::nullopt);
    EXPECT_FALSE(keychain.update(key, binary));
    keychain.remove(key);

    EXPECT_TRUE(keychain.add(key, binary));
    EXPECT_FALSE(keychain.add(key, Bytes{1}));
    EXPECT_TRUE(keychain.add({key.service, "empty"}, {}));
    keyring.restart();
    EXPECT_EQ(keychain.read(key), binary);
    EXPECT_EQ(keychain.read({key.service, "empty"}), Bytes{});
    EXPECT_EQ(keychain.read({"another service", key.account}), std::nullopt);

    const Bytes large(100'000, 7);
    EXPECT_TRUE(keychain.update(key, large));
    EXPECT_EQ(keychain.read(key), large);
    keychain.remove(key);
    EXPECT_EQ(keychain.read(key), std::nullopt);
}

TEST_F(SecretService, ALockedKeyringIsNeverMistakenForAnEmptyOne) {
    Testing::TestKeyring keyring(bus);
    ASSERT_TRUE(keychain.add(key, Bytes{1}));
    EXPECT_FALSE(keychain.isLocked(key));
    keyring.lock();

    EXPECT_TRUE(keychain.isLocked(key));
    EXPECT_EQ(failureOf([&] { (void)keychain.read(key); }), Kind::locked);
    EXPECT_EQ(failureOf([&] { (void)keychain.add(key, Bytes{2}); }), Kind::locked);
    EXPECT_EQ(failureOf([&] { (void)keychain.update(key, Bytes{2}); }), Kind::locked);
    EXPECT_EQ(failureOf([&] { keychain.remove(key); }), Kind::locked);

    keyring.restart();
    EXPECT_EQ(keychain.read(key), Bytes{1});
}

// The user may be there to answer for any call but the check of the lock itself. This keyring has no way to ask, as if
// the user dismissed the prompt: that must store nothing.
TEST_F(SecretService, EveryCallButTheCheckOfTheLockAsksToUnlock) {
    Testing::TestKeyring keyring(bus);
    ASSERT_TRUE(keychain.add(key, Bytes{1}));
    keyring.lock();
    Testing::Process monitor({{"dbus-monitor", "type=method_call"}, bus.environment()});
    monitor.waitForOutput("NameLost");

    EXPECT_TRUE(keychain.isLocked(key));
    bus.call("org.freedesktop.DBus", "/", "org.freedesktop.DBus.GetId");
    monitor.waitForOutput("member=GetId");
    EXPECT_EQ(monitor.output().find("member=Unlock"), std::string::npos);

    EXPECT_EQ(failureOf([&] { (void)keychain.update(key, Bytes{2}); }), Kind::locked);
    monitor.waitForOutput("member=Unlock");
    keyring.restart();
    EXPECT_EQ(keychain.read(key), Bytes{1});
}

// The desktop's own prompter, on a screen of the test's: the user types the password, and the write goes through.
TEST_F(SecretService, AWriteWaitsForTheUserToUnlockTheKeyringAndThenGoesThrough) {
    Testing::TestKeyring keyring(bus);
    ASSERT_TRUE(keychain.add(key, Bytes{1}));
    keyring.lock();
    Testing::TestDisplay display;
    display.startWindowManager();
    Testing::Environment environment = bus.environment();
    environment["DISPLAY"] = display.name();
    const Testing::Process prompter({{"/usr/libexec/gcr-prompter"}, environment});
    bus.waitFor("org.gnome.keyring.SystemPrompter");

    auto written = std::async(std::launch::async, [&] { return keychain.update(key, Bytes{2}); });
    // The prompt takes the keyboard as it opens.
    Testing::Process({{"xdotool", "search", "--sync", "--onlyvisible", "--name", "Unlock"}, environment}).wait(20s);
    Testing::run({{"xdotool", "type", "--delay", "20", "password"}, environment});
    Testing::run({{"xdotool", "key", "Return"}, environment});
    ASSERT_EQ(written.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(written.get());
    EXPECT_FALSE(keychain.isLocked(key));
    EXPECT_EQ(keychain.read(key), Bytes{2});
}

TEST_F(SecretService, OnlyOneOfSeveralRacingAddersWins) {
    const Testing::TestKeyring keyring(bus);
    ASSERT_EQ(keychain.read(key), std::nullopt);
    std::vector<std::future<bool>> adders;
    for (std::uint8_t index = 0; index < 4; ++index) {
        adders.push_back(
            std::async(std::launch::async, [index] { return SecretServiceKeychain().add(key, Bytes{index}); }));
    }
    Bytes winners;
    for (std::uint8_t index = 0; index < adders.size(); ++index) {
        if (adders[index].get()) {
            winners.push_back(index);
        }
    }
    EXPECT_EQ(keychain.read(key), winners);
}

// As at login, when the program and the keyring start together: the keyring names its collection, and may even show it,
// a moment before it serves it.
TEST_F(SecretService, AKeyringThatServesItsCollectionAMomentAfterNamingItIsWaitedFor) {
    const LateKeyring keyring(bus, "GetAll", 500ms);
    EXPECT_EQ(keychain.read(key), std::nullopt);
}

TEST_F(SecretService, AKeyringThatTakesItemsInItsCollectionAMomentAfterShowingItIsWaitedFor) {
    const LateKeyring keyring(bus, "CreateItem", 500ms);
    EXPECT_TRUE(keychain.add(key, Bytes{1}));
}

TEST_F(SecretService, AKeyringWhoseCollectionNeverAppearsFailsSoonWithItsOwnError) {
    const LateKeyring keyring(bus, "GetAll", 1h);
    const auto started = std::chrono::steady_clock::now();
    try {
        (void)keychain.read(key);
        ADD_FAILURE() << "the read went through";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind, Kind::failed);
        EXPECT_THAT(error.what(), testing::HasSubstr("/org/freedesktop/secrets/collection/login"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(SecretService, ADesktopWithoutAKeyringSaysSo) {
    EXPECT_EQ(failureOf([&] { (void)keychain.read(key); }), Kind::unavailable);
}

} // namespace
} // namespace Platform
