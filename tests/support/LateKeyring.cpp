/*
 * Runs a small Secret Service on a test bus, which for a while denies that its login collection
 * exists. A thread of its own connects, registers three objects, takes the bus name and runs a
 * main loop until the destructor quits it. Incoming messages pass `filter` first, which starts the
 * delay at the first matching call and refuses such calls until it is over. What gets through is
 * handled by `answer` and `property`, which remember only whether an item was created.
 */
#include "support/LateKeyring.h"

#include <gio/gio.h>

#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace Testing {

class LateKeyring::Service {
public:
    Service(std::string address, std::string member, std::chrono::milliseconds delay)
        : address_(std::move(address)),
          member_(std::move(member)),
          delay_(delay),
          loop_(g_main_loop_new(context_, false)) {
        // Blocks until the thread has registered the objects and asked for the name, so that a
        // client started after the constructor finds them. The thread starts last because it uses
        // the other members.
        std::promise<void> ready;
        thread_ = std::thread([&] { serve(ready); });
        ready.get_future().get();
    }

    ~Service() {
        // The thread uses the loop and the context until it ends, so they are released only after
        // the join.
        g_main_loop_quit(loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

private:
    // `serve` picks the interfaces by position (0 service, 1 collection, 2 item), so their order
    // here must match its table. GDBus itself rejects a method that is not declared here, before
    // `answer` is called.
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
        // GDBus delivers an object's calls on the context that was the thread's default at
        // registration. Without this line they would go to a context that `loop_` does not run.
        g_main_context_push_thread_default(context_);
        GError* error = nullptr;
        GDBusConnection* connection =
            g_dbus_connection_new_for_address_sync(address_.c_str(),
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, &error);
        g_assert_no_error(error);
        // Added before the name is requested, so that no call sent to that name gets past it.
        const guint filter = g_dbus_connection_add_filter(connection, &Service::filter, this, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interfaces, &error);
        g_assert_no_error(error);
        static const GDBusInterfaceVTable vtable{.method_call = &Service::answer, .get_property = &Service::property};
        std::vector<guint> registered;
        for (const auto& [path, interface] : {std::pair(servicePath, 0), {collectionPath, 1}, {itemPath, 2}}) {
            registered.push_back(g_dbus_connection_register_object(connection, path, node->interfaces[interface],
                                                                   &vtable, this, nullptr, &error));
            g_assert_no_error(error);
        }
        // Comes after the objects are registered, since clients may call as soon as the name has
        // an owner.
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
        auto& keyring = *static_cast<Service*>(self);
        // `isServing` must stay last, because asking it starts the clock, and only a call of
        // `member_` on the collection may do that. Other members and other paths are answered even
        // during the delay.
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
        // The filter owns the message that it is given. It returns it to pass it on, or releases
        // it and returns null to end its way here.
        g_object_unref(message);
        return nullptr;
    }

    // The first call starts the clock and so measures zero. With a delay of 200 ms, calls at 0 and
    // 150 ms are refused and one at 200 ms is served; with no delay the first call is served
    // already.
    bool isServing() {
        const auto now = std::chrono::steady_clock::now();
        if (!askedAt_) {
            askedAt_ = now;
        }
        return now - *askedAt_ >= delay_;
    }

    static void answer(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, void* self) {
        auto& keyring = *static_cast<Service*>(self);
        const std::string_view name = method;
        if (name == "OpenSession") {
            const char* algorithm = nullptr;
            // `&s` borrows the string from `parameters`, so it is not freed and must not be kept
            // after this call.
            g_variant_get(parameters, "(&sv)", &algorithm, nullptr);
            // A client that asks for an encrypted session gets this error and has to ask again for
            // a plain one.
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
            // The path "/" stands for no collection: the alias "default" gives the login
            // collection, "session" gives "/".
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(o)", std::string_view(alias) == "default" ? collectionPath : "/"));
        } else if (name == "CreateItem") {
            // The item's content is ignored. Creating a second one still leaves one, at the same
            // path. The "/" in the reply says that no prompt is needed.
            keyring.hasItem_ = true;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(oo)", itemPath, "/"));
        } else {
            // `SearchItems` is the only declared method left. It ignores the attributes asked for:
            // the first list, of unlocked items, is empty before `CreateItem` and has `itemPath`
            // after it, and the second, of locked ones, stays empty. `g_variant_new` consumes the
            // builder, so nothing is left to clear.
            GVariantBuilder found;
            g_variant_builder_init(&found, G_VARIANT_TYPE_OBJECT_PATH_ARRAY);
            if (keyring.hasItem_) {
                g_variant_builder_add(&found, "o", itemPath);
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(aoao)", &found, nullptr));
        }
    }

    // Serves all three interfaces by property name alone, which works because a name that they
    // share has the same type in each.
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
            // An empty array has no element to take its type from, so the type is given.
            return g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0);
        }
        if (property == "Collections") {
            return g_variant_new_objv(&collectionPath, 1);
        }
        // Only `Items` is left, and its list is empty even after `CreateItem`; the item is found
        // through `SearchItems`.
        return g_variant_new_objv(nullptr, 0);
    }

    const std::string address_;
    const std::string member_;
    const std::chrono::milliseconds delay_;
    // Must be declared before `loop_`, which is made from it: members are initialised in the order
    // of declaration.
    GMainContext* const context_ = g_main_context_new();
    GMainLoop* const loop_;
    std::thread thread_;
    // Empty until the first matching call. Only `filter` reaches it, on the worker thread of
    // GDBus, while `hasItem_` is used only by `answer`, on the service's own thread. That is why
    // neither has a lock; using one of them from both sides would need one.
    std::optional<std::chrono::steady_clock::time_point> askedAt_;
    bool hasItem_ = false;
};

LateKeyring::LateKeyring(const TestBus& bus, std::string member, std::chrono::milliseconds delay)
    : service_(std::make_unique<Service>(bus.address(), std::move(member), delay)) {}

// Defined here because destroying the `unique_ptr` needs the complete `Service`.
LateKeyring::~LateKeyring() = default;

} // namespace Testing
