#include "Platform/Linux/Video/LibavDecoding.h"

#include "Base/Processors.h"
#include "Platform/Linux/Video/FramePainter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <array>
#include <stdexcept>

namespace Platform {
namespace {

/// A few bytes from a peer can announce any size. This much is enough for an 8K display.
constexpr std::int64_t mostPixels = 8192 * 4320;

void freeContext(AVCodecContext* context) {
    avcodec_free_context(&context);
}

void freePacket(AVPacket* packet) {
    av_packet_free(&packet);
}

const AVCodec* codecFor(VideoStandard standard) {
    return avcodec_find_decoder(standard == VideoStandard::hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
}

void check(int status) {
    if (status < 0) {
        std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
        av_strerror(status, text.data(), text.size());
        throw std::runtime_error(text.data());
    }
}

/// Whether a decoder opens as 4:4:4 for the parameter sets of such a stream.
bool probeChroma444() {
    // The video, sequence and picture parameter sets of 320 × 240 in the Range Extensions profile.
    constexpr std::string_view chroma444Probe =
        "00000001"
        "40010c03ffff040800000300be0800000300003f00000cc090"
        "00000001"
        "420103040800000300be0800000300003f000090014101e2c406772290c5cfc27a17d437aa1fd5411eaa827d55415eaaa82fd555419e"
        "aaaa94d40434040fe10082"
        "00000001"
        "4401c072f05b24";
    const Base::Bytes parameterSets = Base::fromHex(chroma444Probe).value();
    const AVCodec* codec = codecFor(VideoStandard::hevc);
    const Base::CHandle<AVCodecContext, freeContext> context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context) {
        return false;
    }
    context->extradata = static_cast<std::uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata) {
        return false;
    }
    std::ranges::copy(parameterSets, context->extradata);
    context->extradata_size = static_cast<int>(parameterSets.size());
    return avcodec_open2(context.get(), codec, nullptr) == 0 && context->pix_fmt == AV_PIX_FMT_YUV444P;
}

class LibavDecoder final : public VideoDecoder {
public:
    explicit LibavDecoder(const AVCodec& codec) : context_(avcodec_alloc_context3(&codec)) {
        if (!context_ || !packet_ || !received_ || !newest_) {
            throw std::bad_alloc();
        }
        // Threads that each take a frame would each add a frame of delay. A host makes a slice for each of its cores,
        // up to eight.
        context_->thread_type = FF_THREAD_SLICE;
        context_->thread_count = std::min(Base::usableProcessors(), 8);
        context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        // Damage is to be reported, since a keyframe mends more than concealment does. With slice threads libavcodec
        // still keeps quiet about a bad slice among good ones; that part of the picture is wrong until the next
        // keyframe.
        context_->err_recognition = AV_EF_EXPLODE;
        context_->max_pixels = mostPixels;
        // Failures are thrown; libavcodec is not to write about a peer's bytes to our log.
        context_->log_level_offset = AV_LOG_MAX_OFFSET;
        check(avcodec_open2(context_.get(), &codec, nullptr));
    }

    void decode(Base::ByteView accessUnit) override {
        if (accessUnit.empty()) {
            check(AVERROR_INVALIDDATA); // An empty packet would mean the end of the stream.
        }
        // libavcodec copies a packet that it does not own, and adds the padding it needs.
        packet_->data = const_cast<std::uint8_t*>(accessUnit.data());
        packet_->size = static_cast<int>(accessUnit.size());
        check(avcodec_send_packet(context_.get(), packet_.get()));

        for (;;) {
            const int status = avcodec_receive_frame(context_.get(), received_.get());
            if (status == AVERROR(EAGAIN)) {
                return;
            }
            check(status);
            if (received_->decode_error_flags != 0 || (received_->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
                check(AVERROR_INVALIDDATA);
            }
            av_frame_unref(newest_.get());
            av_frame_move_ref(newest_.get(), received_.get());
        }
    }

    RowRange draw(Picture& picture) override {
        return newest_->data[0] ? painter_.paint(*newest_, picture) : RowRange{};
    }

private:
    Base::CHandle<AVCodecContext, freeContext> context_;
    Base::CHandle<AVPacket, freePacket> packet_{av_packet_alloc()};
    FrameHandle received_{av_frame_alloc()};
    FrameHandle newest_{av_frame_alloc()};
    FramePainter painter_;
};

} // namespace

bool LibavDecoding::decodes(VideoStandard standard) const {
    return codecFor(standard) != nullptr;
}

bool LibavDecoding::decodesChroma444() const {
    static const bool answer = probeChroma444();
    return answer;
}

std::unique_ptr<VideoDecoder> LibavDecoding::makeDecoder(VideoStandard standard) {
    const AVCodec* codec = codecFor(standard);
    if (!codec) {
        check(AVERROR_DECODER_NOT_FOUND);
    }
    return std::make_unique<LibavDecoder>(*codec);
}

} // namespace Platform
