#pragma once

#include <cstdint>
#include <optional>

/// Between the usages of the USB HID keyboard page, which the protocol carries, and a Mac's virtual key codes.
namespace WimbraKit::MacKeyCodes {

[[nodiscard]] std::optional<std::uint16_t> virtualKeyCode(std::uint16_t hidUsage);
[[nodiscard]] std::optional<std::uint16_t> hidUsage(std::uint16_t virtualKeyCode);

} // namespace WimbraKit::MacKeyCodes
