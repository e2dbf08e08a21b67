#include "Base/UUID.h"

#include "Base/Crypto.h"
#include "Base/Text.h"

#include <algorithm>

namespace Base {
namespace {

constexpr std::size_t textLength = 36;
constexpr std::array<std::size_t, 4> hyphenPositions{8, 13, 18, 23};

} // namespace

UUID UUID::random() {
    UUID uuid;
    fillRandom(uuid.bytes);
    uuid.bytes[6] = (uuid.bytes[6] & 0x0f) | 0x40; // Version 4.
    uuid.bytes[8] = (uuid.bytes[8] & 0x3f) | 0x80; // The standard variant.
    return uuid;
}

std::optional<UUID> UUID::parse(std::string_view text) {
    const auto isHyphen = [text](std::size_t position) { return text[position] == '-'; };
    if (text.size() != textLength || !std::all_of(hyphenPositions.begin(), hyphenPositions.end(), isHyphen)) {
        return std::nullopt;
    }
    std::string digits(text);
    std::erase(digits, '-');
    UUID uuid;
    const std::optional<Bytes> parsed = fromHex(digits);
    if (!parsed || parsed->size() != uuid.bytes.size()) {
        return std::nullopt;
    }
    std::copy(parsed->begin(), parsed->end(), uuid.bytes.begin());
    return uuid;
}

std::string UUID::text() const {
    std::string text = uppercased(toHex(bytes));
    for (const std::size_t position : hyphenPositions) {
        text.insert(position, 1, '-');
    }
    return text;
}

} // namespace Base
