#pragma once

#include <cstdint>
#include <optional>

/// Between the usages of the USB HID keyboard page and X key codes, which name a key's place whatever the layout.
namespace Platform::PCKeyCodes {

[[nodiscard]] std::optional<std::uint8_t> keyCode(std::uint16_t hidUsage);
[[nodiscard]] std::optional<std::uint16_t> hidUsage(std::uint32_t keyCode);

} // namespace Platform::PCKeyCodes
