#include "Platform/Linux/Video/X264Compression.h"

#include "Base/Function.h"
#include "Base/Processors.h"
#include "Platform/Linux/Video/RateControl.h"

#include <stdint.h> // x264.h wants it first.
#include <x264.h>

#include <algorithm>
#include <cerrno>

namespace Platform {
namespace {

constexpr std::size_t lengthFieldSize = 4;
constexpr int nearSearchRange = 16;

/// Each thread codes one slice of every frame, and the viewer's decoder then takes the slices on as many threads. A
/// moving 1080p screen costs some 26 ms of processor time a frame, so four threads alone would not keep up with 60
/// frames a second. Beyond eight, each slice adds headers and a wake-up for little gain.
int sliceThreads() {
    return std::min(Base::usableProcessors(), 8);
}

x264_param_t parametersFor(const CompressionSettings& settings) {
    x264_param_t parameters;
    // The one faster preset leaves out what makes a stream High profile.
    x264_param_default_preset(&parameters, "superfast", "zerolatency");
    parameters.i_log_level = X264_LOG_NONE;
    parameters.i_threads = sliceThreads();
    parameters.i_csp = X264_CSP_NV12;
    parameters.i_width = settings.size.width;
    parameters.i_height = settings.size.height;
    parameters.i_fps_num = static_cast<std::uint32_t>(settings.frameRate);
    parameters.i_fps_den = 1;
    parameters.b_annexb = 0;
    parameters.b_repeat_headers = 0;

    parameters.vui.i_colorprim = settings.colourPrimaries;
    parameters.vui.i_transfer = settings.transferCharacteristics;
    parameters.vui.i_colmatrix = settings.matrixCoefficients;
    parameters.vui.b_fullrange = 0;

    // `RateControl` picks every frame's kind and quantizer. In this mode x264 allows the quantizers between those it
    // would give I and B frames, which the extreme factors put 20 either side of the constant. The factors are the
    // small ones: x264 sizes each slice thread's output buffer by the I factor when it is above 1, which at 10 costs
    // some 8 bytes a pixel a thread, over 100 MB at 1680x1050, for frames that the bit rate keeps far smaller. The
    // buffers grow when a frame needs it, and the coded frames are the same.
    parameters.i_keyint_max = X264_KEYINT_MAX_INFINITE;
    parameters.i_scenecut_threshold = 0;
    parameters.rc.i_rc_method = X264_RC_CQP;
    parameters.rc.i_qp_constant = SizeModel::coarsestQuantizer - 20;
    parameters.rc.f_ip_factor = 0.1F;
    parameters.rc.f_pb_factor = 0.1F;

    // Blocks marked as unchanged are skipped unseen, but only without weighted prediction.
    parameters.analyse.b_mb_info = 1;
    parameters.analyse.i_weighted_pred = X264_WEIGHTP_NONE;
    parameters.analyse.b_psy = 0;
    // What moves on a screen moves by whole pixels. Searching between them takes a tenth of the encoder's time, and
    // the decoder's interpolation besides; a film loses a tenth of a decibel at the same size.
    parameters.analyse.i_subpel_refine = 0;
    parameters.b_deblocking_filter = settings.prioritizeSpeed ? 0 : 1;
    return parameters;
}

class X264Compressor final : public VideoCompressor {
public:
    explicit X264Compressor(const CompressionSettings& settings)
        : parameters_(parametersFor(settings)),
          encoder_(x264_encoder_open(&parameters_)),
          analyzer_(settings.size.width, settings.size.height),
          rateControl_(settings.bitRate, settings.frameRate, settings.keyframeInterval) {
        x264_nal_t* units = nullptr;
        int count = 0;
        if (!encoder_ || x264_encoder_headers(encoder_.get(), &units, &count) < 0) {
            throw CompressionError(-EINVAL);
        }
        for (const x264_nal_t& unit : std::span(units, static_cast<std::size_t>(count))) {
            if (unit.i_type == NAL_SPS || unit.i_type == NAL_PPS) {
                parameterSets_.emplace_back(unit.p_payload + lengthFieldSize, unit.p_payload + unit.i_payload);
            }
        }
    }

    std::optional<CompressedFrame> compress(const VideoImage& image, Base::Instant time, bool forceKeyframe) override {
        if (image.width() != parameters_.i_width || image.height() != parameters_.i_height) {
            throw CompressionError(-EINVAL);
        }
        const ImageChange& change = analyzer_.analyze(image);
        const std::optional<RateControl::Plan> plan = rateControl_.plan(change, time, forceKeyframe);
        if (!plan) {
            return std::nullopt;
        }
        setMotionSearch(change.scroll);
        x264_picture_t input = picture(image, change, *plan);
        x264_picture_t output;
        x264_nal_t* units = nullptr;
        int count = 0;
        const int size = x264_encoder_encode(encoder_.get(), &units, &count, &input, &output);
        if (size <= 0) {
            // The analyzer now takes for sent what was not, so this compressor cannot go on.
            throw CompressionError(CompressionError::invalidSession);
        }
        rateControl_.coded(change, *plan, static_cast<std::size_t>(size));

        // x264 lays a frame's units out one after the other.
        CompressedFrame frame{.units = {units->p_payload, static_cast<std::size_t>(size)}};
        if (output.b_keyframe != 0) {
            frame.isKeyframe = true;
            frame.parameterSets = parameterSets_;
        }
        return frame;
    }

    [[nodiscard]] CompressionSchedule schedule() const override { return rateControl_.schedule(); }

    void setBitRate(int bitRate) override { rateControl_.setBitRate(bitRate); }

    void setMaxQuantizer(std::optional<int> quantizer) override {
        if (quantizer && (*quantizer < 1 || *quantizer > SizeModel::coarsestQuantizer)) {
            throw CompressionError(-EINVAL);
        }
        rateControl_.setMaxQuantizer(quantizer);
    }

private:
    /// The quick search follows a slope, and text has none: it loses a page that moves by more than a few pixels, which
    /// then costs twenty times the bytes. The wide search finds it, but is too slow to be always on. Once found, a
    /// steady scroll is predicted from the frame before, and a short reach does.
    void setMotionSearch(int scroll) {
        const int jump = std::abs(scroll - std::exchange(lastScroll_, scroll));
        const int method = scroll == 0 ? X264_ME_DIA : X264_ME_UMH;
        const int range = scroll == 0 ? nearSearchRange : nearSearchRange + 2 * std::min(jump, std::abs(scroll));
        if (method != parameters_.analyse.i_me_method || range != parameters_.analyse.i_me_range) {
            parameters_.analyse.i_me_method = method;
            parameters_.analyse.i_me_range = range;
            x264_encoder_reconfig(encoder_.get(), &parameters_);
        }
    }

    x264_picture_t picture(const VideoImage& image, const ImageChange& change, const RateControl::Plan& plan) {
        blockFlags_.resize(change.blocks.size());
        std::ranges::transform(change.blocks, blockFlags_.begin(), [](const ImageChange::Block& block) -> std::uint8_t {
            return block.isChanged ? 0 : X264_MBINFO_CONSTANT;
        });

        x264_picture_t picture;
        x264_picture_init(&picture);
        picture.i_type = plan.isKeyframe ? X264_TYPE_IDR : X264_TYPE_P;
        picture.i_qpplus1 = plan.quantizer + 1;
        picture.i_pts = frameNumber_++;
        picture.prop.mb_info = blockFlags_.data();
        picture.img.i_csp = X264_CSP_NV12;
        picture.img.i_plane = 2;
        // x264 only reads them.
        picture.img.plane[0] = const_cast<std::uint8_t*>(image.luma(0));
        picture.img.plane[1] = const_cast<std::uint8_t*>(image.chroma(0));
        picture.img.i_stride[0] = static_cast<int>(image.stride());
        picture.img.i_stride[1] = static_cast<int>(image.stride());
        return picture;
    }

    x264_param_t parameters_;
    std::vector<std::uint8_t> blockFlags_;
    Base::CHandle<x264_t, x264_encoder_close> encoder_;
    std::vector<Base::Bytes> parameterSets_;
    ChangeAnalyzer analyzer_;
    RateControl rateControl_;
    std::int64_t frameNumber_ = 0;
    int lastScroll_ = 0;
};

} // namespace

std::unique_ptr<VideoCompressor> X264Compression::makeCompressor(const CompressionSettings& settings) {
    if (settings.standard != VideoStandard::h264) {
        throw CompressionError(-ENOTSUP);
    }
    if (settings.size.width <= 0 || settings.size.height <= 0) {
        throw CompressionError(-EINVAL);
    }
    return std::make_unique<X264Compressor>(settings);
}

} // namespace Platform
