#pragma once

#include "Base/Files.h"
#include "Platform/Keychain.h"
#include "WimbraKit/Pairing/SecureStorage.h"

#include <exception>
#include <mutex>

namespace GlissarkNet {

/// Keeps the node's secret key, and other small secrets, in the keychain. The application has one, which outlives its
/// items. Any thread may call it; calls block, and throw `StoreError`.
///
/// Before its first write the store tests whether the keychain keeps what it is given. A success holds for the life of
/// the store; a failure, such as that of a full disk, is tested again at the next write. Reading needs no test, and so
/// a start that finds its key writes nothing.
class SecretKeyStore {
public:
    static constexpr std::size_t keyLength = 32;

    /// Its text can be shown to the user.
    class StoreError : public std::runtime_error {
    public:
        enum class Kind { badKeyLength, keychain, missingEntitlement, noMessageBus };

        [[nodiscard]] static StoreError badKeyLength(std::size_t length);
        [[nodiscard]] static StoreError keychain(const std::string& text);
        /// There is no keychain that this program may use.
        [[nodiscard]] static StoreError missingEntitlement();
        /// There is no message bus by which to reach a keychain, which may well be there.
        [[nodiscard]] static StoreError noMessageBus();
        /// Whether `failure` says that no keychain can be reached at all, rather than that one failed: then nothing
        /// can be read again or stored anew until there is one.
        [[nodiscard]] static bool isKeyringMissing(const std::exception& failure);

        Kind kind;

    private:
        StoreError(Kind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}
    };

    /// Names one keychain item, and touches it only when asked to.
    class Item final : public WimbraKit::SecureStorage {
    public:
        Item(SecretKeyStore& store, std::string service, std::string account)
            : store_(store), name_{std::move(service), std::move(account)} {}

        [[nodiscard]] std::optional<Base::Bytes> read() override;
        void write(Base::ByteView bytes) override;
        [[nodiscard]] bool isLocked() override;
        /// A missing item is no failure.
        void remove();

    private:
        SecretKeyStore& store_;
        Platform::Keychain::ItemName name_;
    };

    explicit SecretKeyStore(Platform::Keychain& keychain) : keychain_(keychain) {}

    /// The stored key, made on first use. One of the wrong length is an error and is left alone.
    [[nodiscard]] Base::Bytes loadOrCreate(std::string service, std::string account);

    /// The same in a file that only its owner can read. Failures of the file system are `std::system_error`.
    [[nodiscard]] static Base::Bytes loadOrCreate(const Base::Path& at);

private:
    template <typename Operation>
    auto withKeychain(Operation operation);
    void requireProtectedKeychain();

    Platform::Keychain& keychain_;
    std::mutex probing_;
    bool isProbed_ = false;
};

} // namespace GlissarkNet
