/*
 * Turns bytes into hex and base64 text and back. The decoders answer nothing for malformed text;
 * fromBase64 lets OpenSSL decode and then encodes the result again to compare spellings.
 */
#include "Base/Bytes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>

namespace Base {

std::string toHex(ByteView bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

std::optional<Bytes> fromHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes(text.size() / 2);
    const char* pair = text.data();
    for (std::uint8_t& byte : bytes) {
        // from_chars stops at the first character that is no hex digit, so "4g" ends one short and
        // is refused. Capitals are accepted.
        if (std::from_chars(pair, pair + 2, byte, 16).ptr != pair + 2) {
            return std::nullopt;
        }
        pair += 2;
    }
    return bytes;
}

std::string toBase64(ByteView bytes, Base64 alphabet) {
    // Four characters for each group of three bytes begun, plus the NUL that EVP_EncodeBlock
    // writes but does not count: 4 bytes need 9.
    Bytes encoded((bytes.size() + 2) / 3 * 4 + 1);
    encoded.resize(EVP_EncodeBlock(encoded.data(), bytes.data(), static_cast<int>(bytes.size())));
    std::string text(asText(encoded));
    if (alphabet == Base64::url) {
        std::replace(text.begin(), text.end(), '+', '-');
        std::replace(text.begin(), text.end(), '/', '_');
        std::erase(text, '=');
    }
    return text;
}

std::optional<Bytes> fromBase64(std::string_view text, Base64 alphabet) {
    std::string standard(text);
    if (alphabet == Base64::url) {
        std::replace(standard.begin(), standard.end(), '-', '+');
        std::replace(standard.begin(), standard.end(), '_', '/');
        // Six characters get two signs; the outer remainder keeps eight from getting four.
        standard.append((4 - standard.size() % 4) % 4, '=');
    }
    Bytes bytes(standard.size() / 4 * 3 + 3);
    const int length = EVP_DecodeBlock(bytes.data(), asBytes(standard).data(), static_cast<int>(standard.size()));
    const auto padding = std::count(standard.begin(), standard.end(), '=');
    // The decoded length counts padding as zero bytes, so "QQ==" gives 3 - 2 = 1. Failure is -1,
    // which is below any count.
    if (length < padding) {
        return std::nullopt;
    }
    bytes.resize(length - padding);
    // OpenSSL forgives white space, stray padding and stray bits. Only the one true spelling is accepted.
    return toBase64(bytes, alphabet) == text ? std::optional(std::move(bytes)) : std::nullopt;
}

} // namespace Base
