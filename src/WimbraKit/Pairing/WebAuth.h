#pragma once

#include "Base/Bytes.h"

#include <array>

/// The signed statements by which a host and a peer in a browser vouch for each other. Pure functions.
///
/// A statement is a tag line that names its kind, then its fields as they are given, one to a line. The tag keeps a
/// signature made for one kind from passing for another.
namespace WimbraKit::WebAuth {

/// The seed of an Ed25519 private key.
using SigningKey = std::array<std::uint8_t, 32>;

[[nodiscard]] Base::Bytes hostStatement(std::string_view fingerprint);
[[nodiscard]] Base::Bytes browserStatement(std::string_view hostFingerprint, std::string_view browserFingerprint,
                                           std::string_view nonce);
[[nodiscard]] Base::Bytes offerStatement(std::string_view hostKey, std::string_view browserFingerprint,
                                         std::int64_t timestamp);

/// The 64-byte signature of the host statement. Throws when signing fails.
[[nodiscard]] Base::Bytes signHost(std::string_view fingerprint, const SigningKey& key);

// A browser signs by ECDSA with P-256 and SHA-256. `publicKey` is 04, X and Y (65 bytes), and `signature` is r and s
// (64 bytes). Any other form answers false.
[[nodiscard]] bool verifyBrowser(Base::ByteView publicKey, Base::ByteView signature, std::string_view hostFingerprint,
                                 std::string_view browserFingerprint, std::string_view nonce);
[[nodiscard]] bool verifyOffer(Base::ByteView publicKey, Base::ByteView signature, std::string_view hostKey,
                               std::string_view browserFingerprint, std::int64_t timestamp);

} // namespace WimbraKit::WebAuth
