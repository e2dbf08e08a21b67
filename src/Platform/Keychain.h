#pragma once

#include "Base/Bytes.h"

#include <stdexcept>

namespace Platform {

/// Why the keychain could not do what was asked. Its text can be shown to the user.
class KeychainError : public std::runtime_error {
public:
    enum class Kind {
        /// This desktop has no keychain.
        unavailable,
        /// This session has no message bus by which to reach a keychain, as one over SSH may have none.
        unreachable,
        /// It is locked, and the user did not unlock it.
        locked,
        failed,
    };

    KeychainError(Kind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}

    Kind kind;
};

/// The user's store of small secrets. Any thread may call it; every call blocks and may throw `KeychainError`.
/// Every call but `isLocked` has the desktop ask the user to unlock a locked keychain, and waits for the answer: work
/// that nobody may be there to answer asks `isLocked` first.
class Keychain {
public:
    struct ItemName {
        std::string service;
        std::string account;

        auto operator<=>(const ItemName&) const = default;
    };

    virtual ~Keychain() = default;

    /// Nothing only when the item is known not to exist: a locked keychain throws.
    [[nodiscard]] virtual std::optional<Base::Bytes> read(const ItemName& name) = 0;

    /// Answers false, changing nothing, when the item exists. Of several racing callers exactly one succeeds.
    [[nodiscard]] virtual bool add(const ItemName& name, Base::ByteView secret) = 0;

    /// Answers false, changing nothing, when the item does not exist.
    [[nodiscard]] virtual bool update(const ItemName& name, Base::ByteView secret) = 0;

    /// A missing item is no failure.
    virtual void remove(const ItemName& name) = 0;

    /// Whether using the item now would have to wait for the user to unlock it. This call itself never asks.
    [[nodiscard]] virtual bool isLocked(const ItemName& name) = 0;
};

} // namespace Platform
