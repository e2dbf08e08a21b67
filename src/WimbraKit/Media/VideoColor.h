#pragma once

#include <string_view>

namespace WimbraKit {

/// How a video stream's samples stand for colours.
struct VideoColor {
    enum class Gamut { sRGB, displayP3 };

    /// The description in the stream itself, as the code points of ITU-T H.273.
    struct VUI {
        int colourPrimaries = 0;
        int transferCharacteristics = 0;
        int matrixCoefficients = 0;
        bool fullRange = false;

        bool operator==(const VUI&) const = default;
    };

    static constexpr std::string_view transferFunction = "IEC_sRGB";
    static constexpr std::string_view yCbCrMatrix = "ITU_R_709_2";

    Gamut gamut = Gamut::sRGB;
    bool fullRange = false;

    [[nodiscard]] constexpr std::string_view primaries() const {
        return gamut == Gamut::sRGB ? "ITU_R_709_2" : "P3_D65";
    }
    [[nodiscard]] constexpr VUI vui() const { return {gamut == Gamut::sRGB ? 1 : 12, 13, 1, fullRange}; }

    bool operator==(const VideoColor&) const = default;
};

} // namespace WimbraKit
