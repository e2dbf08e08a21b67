#pragma once

#include <cstdint>

// Colours and the brand palette. Plain constants, usable from any thread.
namespace WimbraKit {

enum class Appearance { light, dark };

/// An sRGB colour that may differ between the light and the dark appearance.
class Color {
public:
    struct Value {
        std::uint32_t rgb = 0; ///< 0xRRGGBB
        double opacity = 0;

        bool operator==(const Value&) const = default;
    };

    /// Fully transparent.
    constexpr Color() = default;

    /// The same in both appearances. The top byte of `hex` is ignored.
    constexpr explicit Color(std::uint32_t hex, double opacity = 1) : light_{hex & 0xFFFFFFu, opacity}, dark_{light_} {}

    [[nodiscard]] static constexpr Color adaptive(Color light, Color dark) {
        light.dark_ = dark.dark_;
        return light;
    }

    /// This colour with its opacity multiplied by `factor`.
    [[nodiscard]] constexpr Color opacity(double factor) const {
        Color faded = *this;
        faded.light_.opacity *= factor;
        faded.dark_.opacity *= factor;
        return faded;
    }

    [[nodiscard]] constexpr Value in(Appearance appearance) const {
        return appearance == Appearance::dark ? dark_ : light_;
    }

    bool operator==(const Color&) const = default;

private:
    Value light_;
    Value dark_;
};

namespace Palette {

inline constexpr Color ink{0x14161F};
inline constexpr Color apricot{0xFF8A5C};
inline constexpr Color cream{0xF7F3EE};
inline constexpr Color slate{0x5E6372};
inline constexpr Color fog{0xA9AEBB};
inline constexpr Color sage{0x4FB389};
inline constexpr Color apricotPressed{0xE8764A};
inline constexpr Color apricotDeep{0xB4532A};
inline constexpr Color inkRaised{0x1C1F2A};
inline constexpr Color inkBorder{0x2C303D};
inline constexpr Color creamRaised{0xFFFFFF};
inline constexpr Color creamSunken{0xEFE9E1};
inline constexpr Color creamBorder{0xE0D9CF};

// "Dark" and "Light" name the surface that the text sits on.
inline constexpr Color textPrimaryDark = cream;
inline constexpr Color textSecondaryDark = fog;
inline constexpr Color textPrimaryLight = ink;
inline constexpr Color textSecondaryLight = slate;

inline constexpr Color onAccent = ink;
inline constexpr Color success = sage;
inline constexpr Color successDeep{0x2E7656};
inline constexpr Color danger = Color::adaptive(Color{0xD0342C}, Color{0xFF6B61});
inline constexpr Color warning = Color::adaptive(Color{0xF5C211}, Color{0xF8D23C});
inline constexpr Color warningDeep{0xB25E00};

} // namespace Palette

} // namespace WimbraKit
