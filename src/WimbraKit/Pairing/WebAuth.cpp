/*
 * Builds the byte strings that hosts and browsers sign, signs the host's with Ed25519 and checks
 * the browser's P-256 signatures through OpenSSL. Both verifying functions rebuild the statement
 * from their arguments and pass it to one shared routine, which loads the public key, converts the
 * signature to DER and compares. A changed field therefore shows up as a failed verification. The
 * statement layouts must stay byte for byte what the other side signs.
 */
#include "WimbraKit/Pairing/WebAuth.h"

#include <fmt/core.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace WimbraKit::WebAuth {
namespace {

constexpr std::string_view hostTag = "Cavuno host proof v1\n";
constexpr std::string_view browserTag = "Cavuno browser id v1\n";
constexpr std::string_view offerTag = "Cavuno offer proof v1\n";

// Serves both algorithms: an Ed25519 signature has 64 bytes, and so do the 32-byte r and s of
// P-256 together.
constexpr std::size_t signatureSize = 64;
constexpr std::size_t publicKeySize = 65;

// integral_constant converts to the function pointer it holds, so it works as a deleter without
// state. unique_ptr does not call it for null.
template <typename Object, auto release>
using Owned = std::unique_ptr<Object, std::integral_constant<decltype(release), release>>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using KeyContext = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using DigestContext = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Number = Owned<BIGNUM, BN_free>;
using Signature = Owned<ECDSA_SIG, ECDSA_SIG_free>;

/// Null unless the bytes are a point of the curve.
Key readPublicKey(Base::ByteView bytes) {
    // OpenSSL would take the compressed and hybrid forms too, which would give one key several spellings.
    if (bytes.size() != publicKeySize || bytes.front() != POINT_CONVERSION_UNCOMPRESSED) {
        return nullptr;
    }
    // An encoded point can only be set on a key that already knows its curve, so a key holding
    // just the P-256 parameters is generated first.
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!context || EVP_PKEY_paramgen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_group_name(context.get(), "P-256") != 1) {
        return nullptr;
    }
    // Stays null if generation fails, so the null test on `key` covers the result that is not
    // looked at here.
    EVP_PKEY* curve = nullptr;
    EVP_PKEY_paramgen(context.get(), &curve);
    Key key(curve);
    if (!key || EVP_PKEY_set1_encoded_public_key(key.get(), bytes.data(), bytes.size()) != 1) {
        return nullptr;
    }
    return key;
}

/// OpenSSL verifies only signatures in DER. Empty when `raw` is not r followed by s.
Base::Bytes toDER(Base::ByteView raw) {
    if (raw.size() != signatureSize) {
        return {};
    }
    constexpr int half = signatureSize / 2;
    Number r(BN_bin2bn(raw.data(), half, nullptr));
    Number s(BN_bin2bn(raw.data() + half, half, nullptr));
    const Signature signature(ECDSA_SIG_new());
    if (!r || !s || !signature) {
        return {};
    }
    // The signature takes ownership of both numbers, hence release(). The null tests above must
    // come first, because set0 refuses null and the released numbers would then have no owner.
    ECDSA_SIG_set0(signature.get(), r.release(), s.release());

    // DER has no fixed length: a number whose top bit is set gains a zero byte, so two such
    // numbers make 72 bytes in all. The first call only measures, and a negative result becomes an
    // empty buffer.
    Base::Bytes der(std::max(0, i2d_ECDSA_SIG(signature.get(), nullptr)));
    // The encoder moves this pointer past what it wrote, so it must be a copy.
    std::uint8_t* cursor = der.data();
    return !der.empty() && i2d_ECDSA_SIG(signature.get(), &cursor) > 0 ? der : Base::Bytes();
}

bool verify(Base::ByteView publicKey, Base::ByteView signature, Base::ByteView statement) {
    const Key key = readPublicKey(publicKey);
    const Base::Bytes der = toDER(signature);
    const DigestContext context(EVP_MD_CTX_new());
    // The order matters, as each test guards the calls after it. OpenSSL may answer with a
    // negative number for an error, which would count as true without the comparison with 1.
    const bool isValid =
        key && !der.empty() && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), der.data(), der.size(), statement.data(), statement.size()) == 1;
    // Or this thread's next user of OpenSSL would take a refusal here for a failure of its own.
    ERR_clear_error();
    return isValid;
}

} // namespace

Base::Bytes hostStatement(std::string_view fingerprint) {
    return Base::toBytes(fmt::format("{}{}", hostTag, fingerprint));
}

Base::Bytes browserStatement(std::string_view hostFingerprint, std::string_view browserFingerprint,
                             std::string_view nonce) {
    return Base::toBytes(fmt::format("{}{}\n{}\n{}", browserTag, hostFingerprint, browserFingerprint, nonce));
}

Base::Bytes offerStatement(std::string_view hostKey, std::string_view browserFingerprint, std::int64_t timestamp) {
    // The timestamp comes before the browser's fingerprint, unlike in the parameter list.
    return Base::toBytes(fmt::format("{}{}\n{}\n{}", offerTag, hostKey, timestamp, browserFingerprint));
}

Base::Bytes signHost(std::string_view fingerprint, const SigningKey& key) {
    const Base::Bytes statement = hostStatement(fingerprint);
    const Key privateKey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    const DigestContext context(EVP_MD_CTX_new());
    Base::Bytes signature(signatureSize);
    std::size_t size = signature.size();
    // Ed25519 does its own hashing, so the digest must be null and the statement is signed in a
    // single call.
    if (!privateKey || !context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, privateKey.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size, statement.data(), statement.size()) != 1) {
        throw std::runtime_error("The host statement could not be signed");
    }
    return signature;
}

bool verifyBrowser(Base::ByteView publicKey, Base::ByteView signature, std::string_view hostFingerprint,
                   std::string_view browserFingerprint, std::string_view nonce) {
    return verify(publicKey, signature, browserStatement(hostFingerprint, browserFingerprint, nonce));
}

// The timestamp is only bound into the statement. No clock is read here, so judging its age is up
// to the caller.
bool verifyOffer(Base::ByteView publicKey, Base::ByteView signature, std::string_view hostKey,
                 std::string_view browserFingerprint, std::int64_t timestamp) {
    return verify(publicKey, signature, offerStatement(hostKey, browserFingerprint, timestamp));
}

} // namespace WimbraKit::WebAuth
