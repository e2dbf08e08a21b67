/*
 * Builds a black picture whose two planes are padded to whole blocks.
 */
#include "Platform/VideoImage.h"

namespace Platform {
namespace {

constexpr std::uint8_t blackLuma = 16;
constexpr std::uint8_t neutralChroma = 128;

} // namespace

// Both sides are set first because the plane sizes use them; 1080 rows are padded to 1088.
VideoImage::VideoImage(int width, int height)
    : width_(width),
      height_(height),
      luma_(static_cast<std::size_t>(stride() * blockRows() * blockSize), blackLuma),
      chroma_(luma_.size() / 2, neutralChroma) {}

} // namespace Platform
