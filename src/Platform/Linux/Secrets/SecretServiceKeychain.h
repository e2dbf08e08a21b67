#pragma once

#include "Platform/Keychain.h"

#include <memory>

namespace Platform {

/// The keychain in the desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC), on the session bus that the
/// environment names. A locked keyring makes the desktop ask the user to unlock it, and the call waits for the answer;
/// only `isLocked` never asks. The application owns one; it connects on first use.
class SecretServiceKeychain final : public Keychain {
public:
    SecretServiceKeychain();
    ~SecretServiceKeychain() override;

    [[nodiscard]] std::optional<Base::Bytes> read(const ItemName& name) override;
    [[nodiscard]] bool add(const ItemName& name, Base::ByteView secret) override;
    [[nodiscard]] bool update(const ItemName& name, Base::ByteView secret) override;
    void remove(const ItemName& name) override;
    [[nodiscard]] bool isLocked(const ItemName& name) override;

private:
    class Bus;
    class Visit;

    std::unique_ptr<Bus> bus_;
};

} // namespace Platform
