/*
 * Makes test pictures and measures how far a processed picture is from its original. The generated
 * pictures depend on their arguments alone, apart from the font and ffmpeg build behind the text
 * page, so a test can make the same frame again for comparison. Colours are packed as 0xRRGGBB,
 * and the measuring functions take them apart again through channel().
 */
#include "support/Bitmap.h"

#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace Testing {
namespace {

int channel(std::uint32_t color, int shift) {
    return static_cast<int>(color >> shift & 0xFF);
}

double luma(std::uint32_t color) {
    // Rec. 709 weights, scaled to the 219 steps of limited range: white gives 219 and black 0. The
    // range's usual offset of 16 is absent, which changes nothing in lumaPSNR, where it would
    // cancel out in the difference.
    return (0.2126 * channel(color, 16) + 0.7152 * channel(color, 8) + 0.0722 * channel(color, 0)) * 219 / 255;
}

std::string randomWords(int lines, int columns) {
    constexpr std::string_view letters = "eeeetttaaaooiinnsshhrrdlcumwfgypbvkT.        ";
    // Default seeding starts the same sequence on each call, so equal dimensions give equal text.
    // Letters that are repeated in the list come up more often.
    std::minstd_rand random;
    std::string text;
    for (int line = 0; line < lines; ++line) {
        std::generate_n(std::back_inserter(text), columns, [&] { return letters[random() % letters.size()]; });
        text += '\n';
    }
    return text;
}

} // namespace

Bitmap Bitmap::filled(int width, int height, std::uint32_t color) {
    return {width, height, std::vector(static_cast<std::size_t>(width * height), color)};
}

Bitmap Bitmap::textPage(int width, int height) {
    const TemporaryFolder folder;
    const auto file = folder.path() / "words.txt";
    // A page of 1920 × 1080 gets 77 lines of 384 characters.
    writeText(file, randomWords(height / 14, width / 5));
    const std::string filter = fmt::format(
        "color=white:s={}x{},format=gray,drawtext=textfile={}:font=Inter:fontsize=13:line_spacing=3:x=4:y=2", width,
        height, file.string());
    const std::string grey =
        run({{"ffmpeg", "-v", "error", "-f", "lavfi", "-i", filter, "-frames:v", "1", "-f", "rawvideo", "-"}});

    Bitmap page = filled(width, height, 0);
    for (std::size_t index = 0; index < page.pixels.size(); ++index) {
        // One grey byte becomes three equal channels: 0x80 turns into 0x808080. The cast comes
        // first because a plain char may be signed, and a negative value would spill over all the
        // bits. at() throws if ffmpeg gave fewer bytes than the page has pixels.
        page.pixels[index] = static_cast<std::uint8_t>(grey.at(index)) * 0x010101U;
    }
    return page;
}

Bitmap Bitmap::film(int width, int height, int number) {
    const auto wave = [](int length, double period, double shift) {
        std::vector<float> values(static_cast<std::size_t>(length));
        for (std::size_t index = 0; index < values.size(); ++index) {
            values[index] = static_cast<float>(std::sin((static_cast<double>(index) + shift) / period));
        }
        return values;
    };
    const std::vector<float> slowAcross = wave(width, 97, 3.0 * number);
    const std::vector<float> slowDown = wave(height, 71, -2.0 * number);
    const std::vector<float> quickAcross = wave(width, 5, -1.5 * number);
    const std::vector<float> quickDown = wave(height, 7, 2.5 * number);

    Bitmap frame{width, height};
    // The engine turns a seed of 0 into 1, so without the added 1 frames 0 and 1 would share their
    // grain.
    std::minstd_rand random(static_cast<unsigned>(number) + 1);
    for (std::size_t y = 0; y < slowDown.size(); ++y) {
        for (std::size_t x = 0; x < slowAcross.size(); ++x) {
            // Lies between 122 - 30 = 92 and 122 + 30 + 12 = 164. With the swing of 80 either way,
            // a channel stays within 12 to 244, so it fits its byte and the shifts below cannot
            // overlap.
            const float base = 122 + 30 * quickAcross[x] * quickDown[y] + static_cast<float>(random() % 13);
            const auto level = [base](float swing) { return static_cast<std::uint32_t>(base + 80 * swing); };
            frame.pixels.push_back(level(slowAcross[x]) << 16 | level(slowAcross[x] * slowDown[y]) << 8 |
                                   level(slowDown[y]));
        }
    }
    return frame;
}

Bitmap Bitmap::rows(int top, int count) const {
    // Copies the pixels between two row pointers: rows(2, 3) of a bitmap 4 wide takes words 8 to
    // 19. The range must lie inside the bitmap.
    return {width, count, {row(top), row(top + count)}};
}

void Bitmap::fill(int x, int y, int areaWidth, int areaHeight, std::uint32_t color) {
    // Nothing is clipped, so the area must lie inside the bitmap.
    for (std::ptrdiff_t line = y; line < y + areaHeight; ++line) {
        std::fill_n(pixels.begin() + line * width + x, areaWidth, color);
    }
}

double lumaPSNR(const Bitmap& original, const Platform::Picture& picture) {
    double sum = 0;
    for (int y = 0; y < original.height; ++y) {
        for (int x = 0; x < original.width; ++x) {
            const double error = luma(original.row(y)[x]) - luma(picture.at(x, y));
            sum += error * error;
        }
    }
    // The peak is 255 although the luma spans 219 steps. An error of 1 in every pixel gives about
    // 48.1 dB, and identical pictures give infinity. Starting with 255.0 keeps the whole product
    // in floating point.
    return 10 * std::log10(255.0 * 255 * original.width * original.height / sum);
}

int colorDistance(std::uint32_t left, std::uint32_t right) {
    const auto distance = [&](int shift) { return std::abs(channel(left, shift) - channel(right, shift)); };
    return std::max({distance(16), distance(8), distance(0)});
}

} // namespace Testing
