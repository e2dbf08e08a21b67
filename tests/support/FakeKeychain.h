#pragma once

#include "Platform/Keychain.h"

#include <functional>
#include <map>

namespace Testing {

/// A keychain in memory, for one thread.
class FakeKeychain : public Platform::Keychain {
public:
    std::optional<Base::Bytes> read(const ItemName& name) override {
        failIfSet(failure);
        const auto found = items.find(name);
        return found == items.end() ? std::nullopt : std::optional(found->second);
    }

    bool add(const ItemName& name, Base::ByteView secret) override {
        requireWritable();
        return items.emplace(name, Base::toBytes(secret)).second;
    }

    bool update(const ItemName& name, Base::ByteView secret) override {
        requireWritable();
        const auto found = items.find(name);
        if (found != items.end()) {
            found->second = Base::toBytes(secret);
        }
        return found != items.end();
    }

    void remove(const ItemName& name) override {
        requireWritable();
        items.erase(name);
    }

    bool isLocked(const ItemName&) override { return static_cast<bool>(unlockPrompt); }

    std::map<ItemName, Base::Bytes> items;
    /// The keychain is locked while this is set. It stands for the time that a write then waits for the user.
    std::function<void()> unlockPrompt;
    /// Thrown by every operation while it is set.
    std::optional<Platform::KeychainError> failure;
    /// Thrown by every operation but `read` while it is set.
    std::optional<Platform::KeychainError> writeFailure;

private:
    static void failIfSet(const std::optional<Platform::KeychainError>& error) {
        if (error) {
            throw *error;
        }
    }

    void requireWritable() const {
        if (unlockPrompt) {
            unlockPrompt();
        }
        failIfSet(failure);
        failIfSet(writeFailure);
    }
};

} // namespace Testing
