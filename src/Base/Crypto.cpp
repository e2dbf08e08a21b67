/*
 * Wraps OpenSSL for digests, random bytes and the handling of secrets in memory. Failures of the
 * digest and random calls become exceptions, so a caller never goes on with a half-filled buffer.
 * The string functions work as a pair: `secretStorage` gives a secret a heap buffer to live in,
 * and `wipe` later clears that buffer through its full capacity.
 */
#include "Base/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <stdexcept>

namespace Base {

SHA256Digest sha256(ByteView bytes) {
    // Left uninitialised on purpose: it is returned only after the call has filled all 32 bytes.
    SHA256Digest digest;
    if (SHA256(bytes.data(), bytes.size(), digest.data()) == nullptr) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return digest;
}

SHA256Digest hmacSHA256(ByteView key, ByteView message) {
    SHA256Digest digest;
    unsigned length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), digest.data(),
             &length) == nullptr ||
        length != digest.size()) {
        throw std::runtime_error("HMAC-SHA-256 is not available");
    }
    return digest;
}

void wipe(std::string& secret) {
    // Without this, only the current length would be wiped, and the tail of a longer earlier text
    // would stay behind it.
    secret.resize(secret.capacity()); // Within the storage that it has, so it stays where it is.
    wipe(std::span(secret));
    secret.clear();
}

void wipe(std::span<char> secret) {
    // Unlike a plain `memset`, this is not dropped by the optimiser when the memory is never read
    // again.
    OPENSSL_cleanse(secret.data(), secret.size());
}

std::string secretStorage(std::size_t size) {
    std::string storage;
    // One more than an empty string already holds forces a heap allocation. Where the built-in
    // room is 15 characters, a request for 10 reserves at least 16, and one for 100 reserves at
    // least 100.
    storage.reserve(std::max(size, storage.capacity() + 1));
    return storage;
}

void fillRandom(std::span<std::uint8_t> bytes) {
    // Only 1 means success. The null context selects OpenSSL's default one.
    if (RAND_bytes_ex(nullptr, bytes.data(), bytes.size(), 0) != 1) {
        throw std::runtime_error("The secure random source is not available");
    }
}

Bytes randomBytes(std::size_t count) {
    Bytes bytes(count);
    fillRandom(bytes);
    return bytes;
}

bool constantTimeEqual(ByteView left, ByteView right) {
    // The lengths must be compared first, because `CRYPTO_memcmp` reads the same number of bytes
    // from both sides.
    return left.size() == right.size() && CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

} // namespace Base
