#include "GlissarkNet/SecretKeyStore.h"

#include "Base/FileDescriptor.h"
#include "Base/Function.h"
#include "Base/Strings.h"
#include "Base/UUID.h"
#include "Quon/SecretKey.h"

#include <fcntl.h>

#include <cstdio>

namespace GlissarkNet {
namespace {

using Platform::Keychain;
using Platform::KeychainError;
using StoreError = SecretKeyStore::StoreError;

// The loser of a race finds the winner's key on its second round.
constexpr int maxCreationRounds = 3;

StoreError asStoreError(const KeychainError& error) {
    switch (error.kind) {
    case KeychainError::Kind::unavailable: return StoreError::missingEntitlement();
    case KeychainError::Kind::unreachable: return StoreError::noMessageBus();
    case KeychainError::Kind::locked:
    case KeychainError::Kind::failed: break;
    }
    return StoreError::keychain(error.what());
}

StoreError secretNotKept() {
    return StoreError::keychain(Base::localized("The keychain didn’t keep what was saved in it."));
}

void probeProtectedKeychain(Keychain& keychain) {
    const Keychain::ItemName name{"llc.hollbet.glissark.entitlement-check", Base::UUID::random().text()};
    const Base::Bytes probe{0x01};
    if (!keychain.add(name, probe)) {
        throw secretNotKept();
    }
    const Base::Hold removal([&] {
        try {
            keychain.remove(name);
        } catch (const KeychainError&) {
            // A stray byte does no harm.
        }
    });
    if (keychain.read(name) != probe) {
        throw secretNotKept();
    }
}

/// The stored key, or else a new one that `add` has stored; `add` answers false when another writer came first.
Base::Bytes readOrAddKey(auto read, auto add) {
    for (int round = 0; round < maxCreationRounds; ++round) {
        if (std::optional<Base::Bytes> stored = read()) {
            if (stored->size() != SecretKeyStore::keyLength) {
                throw StoreError::badKeyLength(stored->size());
            }
            return std::move(*stored);
        }
        if (Base::Bytes key = Base::toBytes(Quon::SecretKey::generate().bytes()); add(key)) {
            return key;
        }
    }
    throw secretNotKept();
}

/// Makes the file appear whole, and never in place of an existing one.
bool createKeyFile(const Base::Path& path, Base::ByteView key) {
    const Base::Path folder = std::filesystem::absolute(path).parent_path();
    std::filesystem::create_directories(folder);
    const Base::Path temporary = folder / ("." + path.filename().string() + "." + Base::UUID::random().text());
    const Base::FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file) {
        Base::throwSystemError("Creating " + temporary.string());
    }
    const Base::Hold removal([&] { ::unlink(temporary.c_str()); });

    Base::writeAll(file.get(), key);
    if (::fsync(file.get()) != 0) {
        Base::throwSystemError("Writing " + temporary.string());
    }
    // Network file systems cannot rename without replacing, but they can link.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 ||
        (errno == EINVAL && ::link(temporary.c_str(), path.c_str()) == 0)) {
        return true;
    }
    if (errno != EEXIST) {
        Base::throwSystemError("Creating " + path.string());
    }
    return false;
}

} // namespace

StoreError StoreError::badKeyLength(std::size_t length) {
    return {Kind::badKeyLength, Base::localized("The saved key is {} bytes instead of {}.", length, keyLength)};
}

StoreError StoreError::keychain(const std::string& text) {
    return {Kind::keychain, text};
}

StoreError StoreError::missingEntitlement() {
    return {Kind::missingEntitlement,
            Base::localized("This build can’t use the protected keychain (keychain-access-groups), so it can’t accept "
                            "connections.")};
}

StoreError StoreError::noMessageBus() {
    return {Kind::noMessageBus,
            Base::localized("This session has no message bus (D-Bus) through which to reach a keyring.")};
}

bool StoreError::isKeyringMissing(const std::exception& failure) {
    const auto* stored = dynamic_cast<const StoreError*>(&failure);
    return stored && (stored->kind == Kind::missingEntitlement || stored->kind == Kind::noMessageBus);
}

template <typename Operation>
auto SecretKeyStore::withKeychain(Operation operation) {
    try {
        return operation(keychain_);
    } catch (const KeychainError& error) {
        throw asStoreError(error);
    }
}

void SecretKeyStore::requireProtectedKeychain() {
    const std::lock_guard lock(probing_);
    if (!isProbed_) {
        probeProtectedKeychain(keychain_);
        isProbed_ = true;
    }
}

Base::Bytes SecretKeyStore::loadOrCreate(std::string service, std::string account) {
    const Keychain::ItemName name{std::move(service), std::move(account)};
    return withKeychain([&](Keychain& keychain) {
        return readOrAddKey([&] { return keychain.read(name); },
                            [&](Base::ByteView key) {
                                requireProtectedKeychain();
                                return keychain.add(name, key);
                            });
    });
}

Base::Bytes SecretKeyStore::loadOrCreate(const Base::Path& at) {
    return readOrAddKey([&] { return Base::readFile(at); }, [&](Base::ByteView key) { return createKeyFile(at, key); });
}

std::optional<Base::Bytes> SecretKeyStore::Item::read() {
    return store_.withKeychain([&](Keychain& keychain) { return keychain.read(name_); });
}

void SecretKeyStore::Item::write(Base::ByteView bytes) {
    store_.withKeychain([&](Keychain& keychain) {
        store_.requireProtectedKeychain();
        if (!keychain.update(name_, bytes) && !keychain.add(name_, bytes)) {
            throw secretNotKept();
        }
    });
}

bool SecretKeyStore::Item::isLocked() {
    return store_.withKeychain([&](Keychain& keychain) { return keychain.isLocked(name_); });
}

void SecretKeyStore::Item::remove() {
    store_.withKeychain([&](Keychain& keychain) { keychain.remove(name_); });
}

} // namespace GlissarkNet
