#pragma once

#include "Base/Bytes.h"

/// IP addresses as 4 or 16 bytes in network order, and as text.
namespace WimbraKit::IPAddress {

/// "192.0.2.1:7" or "[fe80::1%eth0]:7" without its port and brackets.
[[nodiscard]] std::string_view hostPart(std::string_view socketAddress);

/// A zone is ignored, and an IPv4-mapped address gives the 4 bytes that it embeds.
[[nodiscard]] std::optional<Base::Bytes> parse(std::string_view text);

/// The usual notation; "?" for bytes that are no address.
[[nodiscard]] std::string text(Base::ByteView address);

/// In 169.254.0.0/16 or fe80::/10.
[[nodiscard]] bool isLinkLocal(Base::ByteView address);

} // namespace WimbraKit::IPAddress
