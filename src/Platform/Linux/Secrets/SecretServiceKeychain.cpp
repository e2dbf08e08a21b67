#include "Platform/Linux/Secrets/SecretServiceKeychain.h"

#include "Base/Function.h"
#include "Base/Strings.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>

namespace Platform {
namespace {

using Kind = KeychainError::Kind;

template <typename T>
using Object = Base::CHandle<T, g_object_unref>;
using Item = Object<SecretItem>;
using Value = Base::CHandle<SecretValue, secret_value_unref>;

KeychainError lockedError() {
    return {Kind::locked, Base::localized("The keyring is locked.")};
}

using Error = Base::CHandle<GError, g_error_free>;

/// Throws what a GLib function reported, if anything, as `kind`.
void throwIfReported(Kind kind, Error error) {
    if (error) {
        g_dbus_error_strip_remote_error(error.get());
        throw g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED)
            ? lockedError()
            : KeychainError(kind, Base::localized("Keyring error: {}", error->message));
    }
}

/// Calls a GLib function whose last two parameters cancel and report an error, and throws that error as `kind`.
auto call(Kind kind, auto function, auto... arguments) {
    GError* reported = nullptr;
    const auto result = function(arguments..., nullptr, &reported);
    throwIfReported(kind, Error(reported));
    return result;
}

/// Like `call` as `Kind::failed`, but calls again, `pause` apart and up to `attempts` times in all, while it fails in a
/// way that `isPassing` says may pass.
auto callAgainWhile(bool (*isPassing)(const GError&), int attempts, std::chrono::milliseconds pause, auto function,
                    auto... arguments) {
    for (int attempt = 1;; ++attempt) {
        GError* reported = nullptr;
        const auto result = function(arguments..., nullptr, &reported);
        Error error(reported);
        if (!error || attempt == attempts || !isPassing(*error)) {
            throwIfReported(Kind::failed, std::move(error));
            return result;
        }
        std::this_thread::sleep_for(pause);
    }
}

/// The same for a function that answers false, with no error, when the user dismisses the desktop's prompt.
void require(auto function, auto... arguments) {
    if (!call(Kind::failed, function, arguments...)) {
        throw lockedError();
    }
}

Value valueOf(Base::ByteView secret) {
    const char* bytes = secret.empty() ? "" : Base::asText(secret).data();
    return Value(secret_value_new(bytes, static_cast<gssize>(secret.size()), "application/octet-stream"));
}

/// Orders items by age. Services number their items, so within one second a shorter path is an earlier one.
auto seniority(const Item& item) {
    const std::string_view path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item.get()));
    return std::tuple(secret_item_get_created(item.get()), path.size(), path);
}

/// Whether an error says that an item is gone. gnome-keyring reports it as a plain D-Bus error.
bool isVanished(const GError& error) {
    return g_error_matches(&error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
           std::string_view(error.message).find("No such secret item") != std::string_view::npos;
}

/// Whether an error says that nothing is at the path that a call went to. gnome-keyring reports it as an unknown
/// method, and so does libsecret when a collection answers with no properties.
bool isMissing(const GError& error) {
    return g_error_matches(&error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
           g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
}

/// A keyring that has just started, as when the user logs in and this program opens with the session, names its
/// default collection a moment before it serves it. Calls on that collection look again for this long before failing.
constexpr int collectionAttempts = 20;
constexpr std::chrono::milliseconds collectionPause{100};

/// Has GLib deliver what it defers to a context of our own, not to the application's main loop.
Base::Hold usePrivateContext() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    return Base::Hold([context] {
        while (g_main_context_iteration(context, false)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    });
}

} // namespace

/// Keeps GLib's shared connection to the session bus, which libsecret uses, open between operations.
class SecretServiceKeychain::Bus {
public:
    void connect() {
        if (!connection_ || g_dbus_connection_is_closed(connection_.get())) {
            connection_.reset();
            connection_.reset(call(Kind::unreachable, g_bus_get_sync, G_BUS_TYPE_SESSION));
            // GLib would otherwise end the process together with the bus.
            g_dbus_connection_set_exit_on_close(connection_.get(), false);
        }
    }

    std::mutex mutex;

private:
    Object<GDBusConnection> connection_;
};

/// One operation on one item. Each opens its own session, so that none trusts a lock state, or a service, that may
/// have changed since the last.
class SecretServiceKeychain::Visit {
public:
    Visit(Bus& bus, const ItemName& name)
        : lock_(bus.mutex),
          label_("Cavuno (" + name.account + ")"),
          attributes_(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(attributes_.get(), const_cast<char*>("service"), const_cast<char*>(name.service.c_str()));
        g_hash_table_insert(attributes_.get(), const_cast<char*>("account"), const_cast<char*>(name.account.c_str()));

        bus.connect();
        service_.reset(call(Kind::unavailable, secret_service_open_sync, SECRET_TYPE_SERVICE, nullptr,
                            SECRET_SERVICE_OPEN_SESSION));
        keyring_.reset(callAgainWhile(isMissing, collectionAttempts, collectionPause, secret_collection_for_alias_sync,
                                      service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE));
    }

    [[nodiscard]] bool isLocked() const {
        const auto isItemLocked = [](const Item& item) { return secret_item_get_locked(item.get()) != 0; };
        return isKeyringLocked() || std::ranges::any_of(search(), isItemLocked);
    }

    /// Oldest first. The service has no exclusive creation, so there can be several, and the oldest counts.
    [[nodiscard]] std::vector<Item> find() const {
        // A locked keyring may answer a search with "nothing" and no error.
        if (isKeyringLocked()) {
            unlock(keyring_.get());
        }
        std::vector<Item> items = search();
        for (const Item& item : items) {
            if (secret_item_get_locked(item.get())) {
                unlock(item.get());
            }
        }
        std::ranges::sort(items, {}, seniority);
        return items;
    }

    /// Answers false, leaving nothing behind, when another process created the item at the same moment.
    [[nodiscard]] bool create(Base::ByteView secret) const {
        if (!keyring_) {
            // The user has no keyring yet; this has the desktop make one.
            require(secret_service_store_sync, service_.get(), nullptr, attributes_.get(), SECRET_COLLECTION_DEFAULT,
                    label_.c_str(), valueOf(secret).get());
            return true;
        }
        const Item created(callAgainWhile(isMissing, collectionAttempts, collectionPause, secret_item_create_sync,
                                          keyring_.get(), nullptr, attributes_.get(), label_.c_str(),
                                          valueOf(secret).get(), SECRET_ITEM_CREATE_NONE));
        if (!created) {
            throw lockedError();
        }
        const std::vector<Item> rivals = find();
        if (!rivals.empty() && seniority(rivals.front()) < seniority(created)) {
            require(secret_item_delete_sync, created.get());
            return false;
        }
        return true;
    }

private:
    [[nodiscard]] bool isKeyringLocked() const { return keyring_ && secret_collection_get_locked(keyring_.get()); }

    [[nodiscard]] std::vector<Item> search() const {
        // A search opens every item that it finds, and fails when a racing creator withdraws one meanwhile.
        constexpr int attempts = 8;
        GList* const listed =
            callAgainWhile(isVanished, attempts, std::chrono::milliseconds(0), secret_service_search_sync,
                           service_.get(), nullptr, attributes_.get(), SECRET_SEARCH_ALL);
        const Base::CHandle<GList, g_list_free> found(listed);
        std::vector<Item> items;
        for (const GList* entry = found.get(); entry; entry = entry->next) {
            items.emplace_back(static_cast<SecretItem*>(entry->data));
        }
        return items;
    }

    /// The desktop asks the user, and this waits for the answer.
    void unlock(void* keyringOrItem) const {
        GList objects{.data = keyringOrItem};
        GError* error = nullptr;
        const int unlocked = secret_service_unlock_sync(service_.get(), &objects, nullptr, nullptr, &error);
        g_clear_error(&error);
        if (unlocked < 1) {
            throw lockedError();
        }
    }

    const std::lock_guard<std::mutex> lock_;
    const Base::Hold context_ = usePrivateContext();
    const std::string label_;
    const Base::CHandle<GHashTable, g_hash_table_unref> attributes_;
    Object<SecretService> service_;
    Object<SecretCollection> keyring_;
};

SecretServiceKeychain::SecretServiceKeychain() : bus_(std::make_unique<Bus>()) {}

SecretServiceKeychain::~SecretServiceKeychain() = default;

std::optional<Base::Bytes> SecretServiceKeychain::read(const ItemName& name) {
    const Visit visit(*bus_, name);
    const std::vector<Item> items = visit.find();
    if (items.empty()) {
        return std::nullopt;
    }
    require(secret_item_load_secret_sync, items.front().get());
    const Value value(secret_item_get_secret(items.front().get()));
    if (!value) {
        throw lockedError();
    }
    gsize length = 0;
    const char* bytes = secret_value_get(value.get(), &length);
    return Base::toBytes(std::string_view(bytes, length));
}

bool SecretServiceKeychain::add(const ItemName& name, Base::ByteView secret) {
    const Visit visit(*bus_, name);
    return visit.find().empty() && visit.create(secret);
}

bool SecretServiceKeychain::update(const ItemName& name, Base::ByteView secret) {
    const Visit visit(*bus_, name);
    const std::vector<Item> items = visit.find();
    for (const Item& item : items) {
        require(secret_item_set_secret_sync, item.get(), valueOf(secret).get());
    }
    return !items.empty();
}

void SecretServiceKeychain::remove(const ItemName& name) {
    const Visit visit(*bus_, name);
    for (const Item& item : visit.find()) {
        require(secret_item_delete_sync, item.get());
    }
}

bool SecretServiceKeychain::isLocked(const ItemName& name) {
    return Visit(*bus_, name).isLocked();
}

} // namespace Platform
