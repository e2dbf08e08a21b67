/*
 * Checks JPEG encoding and decoding, size limits, reduced reading and cropping, using pictures
 * made of red and blue stripes. JPEG changes colours slightly, so decoded pixels are compared with
 * a tolerance, while sizes and uncompressed pictures must match exactly.
 */
#include "Platform/Linux/Images/QtImageCodec.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

constexpr std::uint32_t red = 0xFFFF0000;
constexpr std::uint32_t blue = 0xFF0000FF;

const QtImageCodec codec;

/// Blue in its middle third, red at the sides.
Bitmap striped(Base::PixelSize size) {
    Bitmap bitmap{size};
    for (int index = 0; index < size.width * size.height; ++index) {
        // For a width of 96, columns 32 to 63 give 1 and are blue; column 31 gives 93 / 96 = 0 and
        // column 64 gives 2.
        bitmap.pixels.push_back(index % size.width * 3 / size.width == 1 ? blue : red);
    }
    return bitmap;
}

// Adds up the differences of all four channels, alpha included, and allows 15 in total.
bool isNear(std::uint32_t pixel, std::uint32_t expected) {
    const auto distance = [&](int shift) {
        return std::abs(int(pixel >> shift & 0xFF) - int(expected >> shift & 0xFF));
    };
    return distance(0) + distance(8) + distance(16) + distance(24) < 16;
}

TEST(ImageCodec, APictureSurvivesJPEG) {
    const Bitmap original = striped({96, 32});
    const auto jpeg = codec.encodeJPEG(original, 0.9);
    ASSERT_TRUE(jpeg);
    EXPECT_LT(codec.encodeJPEG(original, 0.3)->size(), jpeg->size());

    const auto decoded = codec.decodeJPEG(*jpeg, 96);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size, original.size);
    EXPECT_TRUE(isNear(decoded->pixels.front(), red));
    EXPECT_TRUE(isNear(decoded->pixels[48], blue));
}

TEST(ImageCodec, APeersPictureMustBeAJPEGWithinTheLimit) {
    // One pixel over the limit in either direction is refused; 96 itself passed above.
    EXPECT_FALSE(codec.decodeJPEG(*codec.encodeJPEG(striped({97, 32}), 0.9), 96));
    EXPECT_FALSE(codec.decodeJPEG(*codec.encodeJPEG(striped({32, 97}), 0.9), 96));
    EXPECT_FALSE(codec.decodeJPEG(Base::Bytes{0xFF, 0xD8, 0xFF, 0}, 96));
    EXPECT_FALSE(codec.decodeJPEG({}, 96));

    // A picture of one blue pixel in a text format: read() takes it from a file, but decodeJPEG()
    // must refuse the same bytes.
    const std::string portablePixmap = "P3 1 1 255 0 0 255\n";
    const Testing::TemporaryFolder folder;
    Testing::writeText(folder / "picture", portablePixmap);
    EXPECT_EQ(codec.read(folder / "picture", 96), (Bitmap{{1, 1}, {blue}}));
    EXPECT_FALSE(codec.decodeJPEG(Base::asBytes(portablePixmap), 96));
}

TEST(ImageCodec, AFileIsReadReduced) {
    const Testing::TemporaryFolder folder;
    Base::writeFileAtomically(folder / "wide.jpg", *codec.encodeJPEG(striped({600, 200}), 0.9));
    // The longer side is brought to the limit and the shape kept: 600 by 200 becomes 150 by 50.
    EXPECT_EQ(codec.read(folder / "wide.jpg", 150)->size, (Base::PixelSize{150, 50}));
    EXPECT_FALSE(codec.read(folder / "missing.jpg", 150));
}

TEST(ImageCodec, FillingCropsAroundTheCentre) {
    // Scaled to a height of 8 the picture is 24 wide, and its middle 8 columns are exactly the
    // blue third.
    EXPECT_EQ(codec.scaleToFill(striped({96, 32}), {8, 8}), (Bitmap{{8, 8}, std::vector(64, blue)}));
    // The size promises 16 pixels but there is one, so scaling must refuse it.
    EXPECT_FALSE(codec.scaleToFill({{4, 4}, {red}}, {8, 8}));
}

} // namespace
} // namespace Platform
