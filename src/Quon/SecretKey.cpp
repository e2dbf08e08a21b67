#include "Quon/SecretKey.h"

#include "Base/Crypto.h"
#include "Base/Function.h"
#include "Quon/Error.h"

#include <fmt/core.h>
#include <openssl/evp.h>

#include <algorithm>

namespace Quon {
namespace {

using Key = Base::CHandle<EVP_PKEY, EVP_PKEY_free>;

void require(bool hasWorked) {
    if (!hasWorked) {
        throw Error(Error::Kind::system, "OpenSSL cannot use an Ed25519 key");
    }
}

Key load(const KeyBytes& bytes) {
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes.data(), bytes.size()));
    require(key != nullptr);
    return key;
}

} // namespace

SecretKey SecretKey::generate() {
    KeyBytes bytes{};
    Base::fillRandom(bytes);
    return SecretKey(bytes);
}

SecretKey SecretKey::fromBytes(Base::ByteView bytes) {
    KeyBytes key{};
    if (bytes.size() != key.size()) {
        throw Error(Error::Kind::invalidKey, fmt::format("a secret key has 32 bytes, not {}", bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return SecretKey(key);
}

NodeId SecretKey::nodeId() const {
    KeyBytes publicKey{};
    std::size_t size = publicKey.size();
    require(EVP_PKEY_get_raw_public_key(load(bytes_).get(), publicKey.data(), &size) == 1);
    return NodeId(publicKey);
}

Signature SecretKey::sign(Base::ByteView message) const {
    const Key key = load(bytes_);
    const Base::CHandle<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    Signature signature{};
    std::size_t size = signature.size();
    require(context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1);
    require(EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) == 1);
    return signature;
}

} // namespace Quon
