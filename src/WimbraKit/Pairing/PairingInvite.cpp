/*
 * Turns a pairing link into an invite and an invite back into a link. Parsing first judges scheme
 * and host, then reads the query into a map of decoded items and builds the invite once the
 * ticket, ID, name and token have passed their checks. Writing escapes the free-text items with
 * the counterpart of the decoder that parsing uses. No state is kept between calls.
 */
#include "WimbraKit/Pairing/PairingInvite.h"

#include "Base/Bytes.h"
#include "Base/Text.h"

#include <fmt/core.h>

#include <algorithm>
#include <map>

namespace WimbraKit {
namespace {

constexpr std::string_view linkHost = "pair";
constexpr std::size_t tokenLength = 32;

// `delimiters` is a set of characters, not a sequence. The whole text comes back when none of them
// occurs.
std::string_view before(std::string_view text, std::string_view delimiters) {
    return text.substr(0, text.find_first_of(delimiters));
}

/// Empty when the delimiter does not occur.
std::string_view after(std::string_view text, std::string_view delimiter) {
    const std::size_t position = text.find(delimiter);
    return position == std::string_view::npos ? std::string_view() : text.substr(position + delimiter.size());
}

/// Escapes all but the unreserved characters. "+" is among the escaped, since some readers take it for a space.
std::string percentEncoded(std::string_view text) {
    constexpr std::string_view unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    std::string encoded;
    for (const char byte : text) {
        if (unreserved.find(byte) != std::string_view::npos) {
            encoded += byte;
        } else {
            // Where char is signed, bytes above 127 are negative, so the cast brings them to 128
            // to 255 first: "é", the bytes C3 A9, becomes "%C3%A9".
            encoded += fmt::format("%{:02X}", static_cast<std::uint8_t>(byte));
        }
    }
    return encoded;
}

/// Nothing for a broken escape, or for bytes that are no text.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // A "%" at the very end leaves an empty slice here, hence the test for no bytes below.
        const auto byte = Base::fromHex(text.substr(index + 1, 2));
        if (!byte || byte->empty()) {
            return std::nullopt;
        }
        decoded += Base::asText(*byte);
        index += 2;
    }
    // Checked only once all bytes are joined, since one character may span several escapes, as
    // "%C3%A9" does.
    return Base::isValidUTF8(decoded) ? std::optional(decoded) : std::nullopt;
}

/// The first occurrence of a name wins. A value that cannot be decoded is kept as nothing.
std::map<std::string, std::optional<std::string>> queryItems(std::string_view url) {
    std::map<std::string, std::optional<std::string>> items;
    // The fragment is cut off first, so a "?" inside it starts no query. An item without "=" gets
    // an empty value, not an absent one.
    for (const std::string_view item : Base::split(after(before(url, "#"), "?"), '&')) {
        if (const auto name = percentDecoded(before(item, "="))) {
            items.try_emplace(*name, percentDecoded(after(item, "=")));
        }
    }
    return items;
}

} // namespace

bool PairingInvite::isPairLink(std::string_view url) {
    const std::string_view linkScheme = before(url, ":");
    if (!url.substr(linkScheme.size()).starts_with("://")) {
        return false;
    }
    const std::string_view authority = before(after(url, "://"), "/?#");
    // Without an "@", rfind gives npos, and npos + 1 wraps to 0, which keeps the whole authority.
    // "user@PAIR:80" yields "PAIR".
    const std::string_view host = before(authority.substr(authority.rfind('@') + 1), ":");
    const bool isKnownScheme = std::ranges::find(schemes, Base::lowercased(linkScheme)) != schemes.end();
    return isKnownScheme && Base::lowercased(host) == linkHost;
}

std::optional<PairingInvite> PairingInvite::parse(std::string_view url) {
    if (!isPairLink(url)) {
        return std::nullopt;
    }
    auto items = queryItems(url);
    // Indexing yields an empty optional for an absent name, so missing and undecodable items are
    // treated alike. The host name may be empty text, but the ticket may not.
    const std::string ticket = items["ticket"].value_or("");
    const auto id = Base::UUID::parse(items["id"].value_or(""));
    const std::string token = items["token"].value_or("");
    const auto& name = items["name"];
    if (ticket.empty() || !id || Base::characters(token).size() != tokenLength || !name) {
        return std::nullopt;
    }
    return PairingInvite{ticket, *id, *name, token};
}

std::string PairingInvite::url() const {
    return fmt::format("{}://{}?ticket={}&id={}&name={}&token={}", scheme, linkHost, percentEncoded(ticket),
                       hostDeviceID.text(), percentEncoded(hostName), percentEncoded(token));
}

} // namespace WimbraKit
