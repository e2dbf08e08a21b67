#include "Quon/NodeId.h"

#include "Base/Function.h"
#include "Quon/Error.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>

namespace Quon {
namespace {

using Number = Base::CHandle<BIGNUM, BN_free>;

Number number(const char* hex) {
    BIGNUM* value = nullptr;
    BN_hex2bn(&value, hex);
    return Number(value);
}

/// Whether point decoding (RFC 8032, 5.1.3) succeeds. OpenSSL decodes a key only while verifying, and does not tell.
bool isCurvePoint(KeyBytes bytes) {
    const bool isXOdd = (bytes.back() & 0x80) != 0;
    bytes.back() &= 0x7f;
    const Base::CHandle<BN_CTX, BN_CTX_free> context(BN_CTX_new());
    const Number p = number("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed");
    const Number d = number("52036cee2b6ffe738cc740797779e89800700a4d4141d8ab75eb4dca135978a3");
    const Number y(BN_lebin2bn(bytes.data(), bytes.size(), nullptr));
    if (BN_cmp(y.get(), p.get()) >= 0) {
        return false;
    }

    // x² = u / v with u = y² - 1 and v = d y² + 1, which has a root just when u v has one.
    const Number u(BN_new());
    const Number v(BN_new());
    BN_mod_sqr(u.get(), y.get(), p.get(), context.get());
    BN_mod_mul(v.get(), u.get(), d.get(), p.get(), context.get());
    BN_sub_word(u.get(), 1);
    BN_add_word(v.get(), 1);
    BN_mod_mul(u.get(), u.get(), v.get(), p.get(), context.get());
    return BN_is_zero(u.get()) ? !isXOdd : BN_kronecker(u.get(), p.get(), context.get()) == 1;
}

} // namespace

NodeId NodeId::fromBytes(Base::ByteView bytes) {
    KeyBytes key{};
    if (bytes.size() != key.size()) {
        throw Error(Error::Kind::invalidKey, "a node ID has 32 bytes");
    }
    std::copy(bytes.begin(), bytes.end(), key.begin());
    if (!isCurvePoint(key)) {
        throw Error(Error::Kind::invalidKey, "the node ID is not a valid public key");
    }
    return NodeId(key);
}

NodeId NodeId::fromText(std::string_view text) {
    const auto bytes = Base::fromHex(text);
    if (!bytes) {
        throw Error(Error::Kind::invalidKey, "a node ID has 64 hexadecimal digits");
    }
    return fromBytes(*bytes);
}

std::string NodeId::text() const {
    return Base::toHex(bytes_);
}

bool NodeId::hasSigned(Base::ByteView message, const Signature& signature) const {
    const Base::CHandle<EVP_PKEY, EVP_PKEY_free> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes_.data(), bytes_.size()));
    const Base::CHandle<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    const bool isValid =
        key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
    ERR_clear_error(); // Or the next TLS call on this thread would take a bad signature for its own failure.
    return isValid;
}

} // namespace Quon
