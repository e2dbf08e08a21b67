#pragma once

#include "Platform/VideoCompression.h"
#include "Platform/VideoDecoding.h"

#include <atomic>
#include <deque>

namespace Testing {

/// A frame in start-code form that the assembler accepts as H.264, and that `FakeVideoDecoding` shows as a picture
/// whose pixels all have the blue value `shade`. The shade 0xFF fails to decode.
[[nodiscard]] inline Base::Bytes fakeVideoData(bool isKeyframe, std::uint8_t shade = 1) {
    if (isKeyframe) {
        return {0, 0, 0, 1, 0x67, 0x64, 0, 0, 0, 1, 0x68, 0xEE, 0, 0, 0, 1, 0x65, shade};
    }
    return {0, 0, 0, 1, 0x41, shade};
}

constexpr std::uint8_t corruptShade = 0xFF;

/// Gives one tiny H.264 frame for each image, in the form of `fakeVideoData`. Not thread-safe: use it with
/// `FakeScreenCapture`. It outlives its compressors.
class FakeVideoCompression final : public Platform::VideoCompression {
public:
    /// When set, making a compressor fails with this status.
    std::optional<int> openFailure;
    /// The statuses with which the next images fail.
    std::deque<int> failures;
    /// How many of the next images vanish without a word.
    int framesToLose = 0;
    /// Of every compressor made, in order.
    std::vector<Platform::CompressionSettings> opened;
    /// The newest compressor's, as last set.
    int bitRate = 0;
    /// Of every image that became a frame.
    std::vector<Base::Instant> times;

    [[nodiscard]] std::unique_ptr<Platform::VideoCompressor>
    makeCompressor(const Platform::CompressionSettings& settings) override {
        if (openFailure || settings.standard != Platform::VideoStandard::h264) {
            throw Platform::CompressionError(openFailure.value_or(-1));
        }
        opened.push_back(settings);
        bitRate = settings.bitRate;
        return std::make_unique<Compressor>(*this);
    }

private:
    class Compressor final : public Platform::VideoCompressor {
    public:
        explicit Compressor(FakeVideoCompression& owner) : owner_(owner) {}

        [[nodiscard]] std::optional<Platform::CompressedFrame> compress(const Platform::VideoImage& image,
                                                                        Base::Instant time, bool isKeyframe) override {
            if (!owner_.failures.empty()) {
                const int status = owner_.failures.front();
                owner_.failures.pop_front();
                throw Platform::CompressionError(status);
            }
            if (owner_.framesToLose > 0) {
                --owner_.framesToLose;
                return Platform::CompressedFrame{};
            }
            owner_.times.push_back(time);
            units_ = {0, 0, 0, 2, static_cast<std::uint8_t>(isKeyframe ? 0x65 : 0x41), *image.luma(0)};
            return Platform::CompressedFrame{units_, std::span(parameterSets_).first(isKeyframe ? 2 : 0), isKeyframe};
        }

        [[nodiscard]] Platform::CompressionSchedule schedule() const override { return {}; }
        void setBitRate(int bitRate) override { owner_.bitRate = bitRate; }
        void setMaxQuantizer(std::optional<int>) override {}

    private:
        FakeVideoCompression& owner_;
        const std::vector<Base::Bytes> parameterSets_{{0x67, 0x64}, {0x68, 0xEE}};
        Base::Bytes units_;
    };
};

/// Decodes `fakeVideoData` into pictures of 16 × 9 pixels. It outlives its decoders.
class FakeVideoDecoding final : public Platform::VideoDecoding {
public:
    bool hasHEVC = true;
    bool hasChroma444 = true;
    std::atomic<int> decodedCount = 0;

    [[nodiscard]] bool decodes(Platform::VideoStandard standard) const override {
        return standard == Platform::VideoStandard::h264 || hasHEVC;
    }
    [[nodiscard]] bool decodesChroma444() const override { return hasChroma444; }

    [[nodiscard]] std::unique_ptr<Platform::VideoDecoder> makeDecoder(Platform::VideoStandard) override {
        return std::make_unique<Decoder>(*this);
    }

private:
    class Decoder final : public Platform::VideoDecoder {
    public:
        explicit Decoder(FakeVideoDecoding& owner) : owner_(owner) {}

        void decode(Base::ByteView accessUnit) override {
            if (accessUnit.empty() || accessUnit.back() == corruptShade) {
                throw std::runtime_error("corrupt frame");
            }
            shade_ = accessUnit.back();
            ++owner_.decodedCount;
        }

        Platform::RowRange draw(Platform::Picture& picture) override {
            picture = {16, 9, 16, std::vector<std::uint32_t>(16 * 9, 0xFF000000 | shade_)};
            return {0, picture.height};
        }

    private:
        FakeVideoDecoding& owner_;
        std::uint8_t shade_ = 0;
    };
};

} // namespace Testing
