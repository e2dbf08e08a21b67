/*
 * Computes the commitment and the six-digit code from one tagged SHA-256 digest, and prepares the
 * texts around them. Node IDs become raw keys through `nodeKey`, and those keys go with the nonces
 * into `commitment` and `code`. Both sides must pass the inputs in the same order, requester
 * before host, or their codes differ. A wrong input length comes back as an empty optional, not as
 * an exception.
 */
#include "WimbraKit/Pairing/PairCode.h"

#include "Base/Crypto.h"
#include "Base/ScalarCategory.h"
#include "Base/Text.h"

#include <fmt/core.h>

#include <algorithm>

namespace WimbraKit::PairCode {
namespace {

constexpr char32_t zeroWidthJoiner = U'\u200D';

/// The digest of the tag, a zero byte and the inputs.
std::optional<Base::SHA256Digest> taggedDigest(std::string_view tag, std::initializer_list<Base::ByteView> inputs) {
    // The tag keeps a commitment and a code over the same bytes apart. As each input has a fixed
    // length, the joined bytes can be split in only one way.
    Base::Bytes bytes = Base::toBytes(tag);
    bytes.push_back(0);
    for (const Base::ByteView input : inputs) {
        if (input.size() != length) {
            return std::nullopt;
        }
        Base::append(bytes, input);
    }
    return Base::sha256(bytes);
}

/// Collapses every kind of gap to one space, and drops what could hide or reorder text. Joiners stay for emoji.
std::string printable(std::string_view text) {
    std::u32string kept;
    for (const char32_t scalar : Base::scalars(text)) {
        if (Base::isWhitespace(scalar) || Base::isControl(scalar)) {
            // A gap at the start adds nothing, and a run adds one space: a tab and a newline
            // between "a" and "b" give "a b". One space may remain at the end, which `promptName`
            // trims.
            if (!kept.empty() && kept.back() != U' ') {
                kept += U' ';
            }
        } else if (scalar == zeroWidthJoiner || (!Base::isFormat(scalar) && Base::isStandardCharacter(scalar))) {
            kept += scalar;
        }
    }
    return Base::toUTF8(kept);
}

} // namespace

bool isAdvertised(const std::map<std::string, std::string, std::less<>>& txt) {
    const auto item = txt.find(txtKey);
    return item != txt.end() && item->second == txtValue;
}

std::optional<Base::Bytes> commitment(Base::ByteView requester, Base::ByteView nonce) {
    const auto digest = taggedDigest("glissark/0 commitment", {requester, nonce});
    return digest ? std::optional(Base::toBytes(*digest)) : std::nullopt;
}

std::optional<std::string> code(Base::ByteView requester, Base::ByteView host, Base::ByteView requesterNonce,
                                Base::ByteView hostNonce) {
    const auto digest = taggedDigest("glissark/0 paircode", {requester, host, requesterNonce, hostNonce});
    if (!digest) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    // Reads the first eight bytes with the highest first, so the number does not depend on the
    // machine's byte order.
    for (const std::uint8_t byte : std::span(*digest).first<sizeof number>()) {
        number = number << 8 | byte;
    }
    // The padding keeps leading zeros: a remainder of 42 gives "000042".
    return fmt::format("{:06}", number % 1'000'000);
}

std::string spaced(std::string_view code) {
    // The limit keeps the second offset from wrapping below zero when the code has fewer than
    // three characters.
    const std::size_t group = std::min<std::size_t>(3, code.size());
    return fmt::format("{} {}", code.substr(0, group), code.substr(code.size() - group));
}

std::optional<Base::Bytes> nodeKey(std::string_view nodeID) {
    return nodeID.size() == 2 * length ? Base::fromHex(nodeID) : std::nullopt;
}

std::optional<std::string> promptName(std::string_view announced) {
    const std::string cleaned = printable(announced);
    // Cleaning comes before the cut, so dropped characters do not use up the 64. Trimming comes
    // last, because the cut may leave a space at the end.
    const std::string_view name = Base::trimmed(Base::firstCharacters(cleaned, maxNameLength));
    // Also true for an empty name, which therefore gives nothing.
    const bool isInvisible = std::ranges::all_of(Base::scalars(name), Base::isInvisible);
    return isInvisible ? std::nullopt : std::optional<std::string>(name);
}

} // namespace WimbraKit::PairCode
