#include "Base/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace Base {

SHA256Digest sha256(ByteView bytes) {
    SHA256Digest digest;
    if (SHA256(bytes.data(), bytes.size(), digest.data()) == nullptr) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return digest;
}

void fillRandom(std::span<std::uint8_t> bytes) {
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
    return left.size() == right.size() && CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

} // namespace Base
