#pragma once

#include "Base/Bytes.h"

#include <map>

/// What both sides of pairing by code comparison must compute alike.
///
/// The viewer commits to a nonce, the host answers with its own, and the viewer then reveals what it committed to. As
/// neither could choose its nonce after seeing the other's, someone in the middle cannot steer the two codes to agree.
namespace WimbraKit::PairCode {

/// The bytes of a node key, a nonce and a commitment.
constexpr std::size_t length = 32;
/// The DNS-SD item by which a host says that it takes pair requests.
constexpr std::string_view txtKey = "pair";
constexpr std::string_view txtValue = "1";
constexpr std::size_t maxNameLength = 64;

[[nodiscard]] bool isAdvertised(const std::map<std::string, std::string, std::less<>>& txt);

/// Nothing unless both have `length` bytes.
[[nodiscard]] std::optional<Base::Bytes> commitment(Base::ByteView requester, Base::ByteView nonce);

/// Six digits; nothing unless all four have `length` bytes.
[[nodiscard]] std::optional<std::string> code(Base::ByteView requester, Base::ByteView host,
                                              Base::ByteView requesterNonce, Base::ByteView hostNonce);

/// "123 456".
[[nodiscard]] std::string spaced(std::string_view code);

/// The bytes of a node ID of 64 hexadecimal digits.
[[nodiscard]] std::optional<Base::Bytes> nodeKey(std::string_view nodeID);

/// A stranger's name made fit for the host's prompt: one short line without hidden characters.
/// Nothing when no visible character is left.
[[nodiscard]] std::optional<std::string> promptName(std::string_view announced);

} // namespace WimbraKit::PairCode
