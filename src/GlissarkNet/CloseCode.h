#pragma once

#include <cstdint>

/// The application error codes with which a connection is closed. The reason is always empty.
namespace GlissarkNet::CloseCode {

/// The peer's `incoming` ends quietly.
constexpr std::uint64_t normal = 0;
/// The peer was turned away or was too slow; its `incoming` ends with an error.
constexpr std::uint64_t refused = 1;

} // namespace GlissarkNet::CloseCode
