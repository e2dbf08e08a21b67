#pragma once

#include "Platform/Linux/Video/SizeModel.h"
#include "Platform/VideoCompression.h"

namespace Platform {

/// Decides for each image whether it becomes a frame, of which kind and how fine, so that a change reaches the viewer
/// quickly, a screen that stands still becomes sharp, and a sharp one costs nothing.
///
/// x264's own rate control is made for film: it counts in frames where a desktop's come at any time, cannot tell a
/// caret from a new page, and its look at each image adds a millisecond or two.
///
/// Owned by one compressor and used on its thread.
class RateControl {
public:
    /// Small text is about 40 dB with this; anything finer would be spent on what nobody sees.
    static constexpr int finestQuantizer = 21;

    struct Plan {
        bool isKeyframe = false;
        int quantizer = 0;
        /// Changes nothing, and is the last before the stream falls silent.
        bool isClosing = false;
    };

    RateControl(int bitRate, int frameRate, std::optional<Base::Duration> keyframeInterval);

    /// Nothing when there is nothing to send. Otherwise code the frame and call `coded`.
    [[nodiscard]] std::optional<Plan> plan(const ImageChange& change, Base::Instant now, bool forceKeyframe);
    void coded(const ImageChange& change, const Plan& plan, std::size_t bytes);

    [[nodiscard]] CompressionSchedule schedule() const;

    void setBitRate(int bitRate);
    void setMaxQuantizer(std::optional<int> quantizer);

private:
    [[nodiscard]] Plan planChange(const ImageChange& change);
    [[nodiscard]] Plan planSharpening(const ImageChange& change) const;
    [[nodiscard]] Plan planKeyframe(const ImageChange& change, Base::Seconds budget) const;
    [[nodiscard]] bool isKeyframeDue() const;
    [[nodiscard]] bool isSharp() const { return lastQuantizer_ <= finestQuantizer; }
    [[nodiscard]] Base::Seconds backlog() const;
    [[nodiscard]] double bytesIn(Base::Seconds time) const { return bytesPerSecond_ * time.count(); }

    /// The finest quantizer at which `size` gives at most `budget` bytes, or else the coarsest allowed.
    [[nodiscard]] int finestWithin(double budget, auto size) const;

    SizeModel model_;
    double bytesPerSecond_ = 0;
    Base::Seconds frameInterval_;
    std::optional<Base::Duration> keyframeInterval_;
    int maxQuantizer_ = SizeModel::coarsestQuantizer;

    /// The time of the image being planned.
    Base::Instant now_;
    Base::Instant lastFrame_;
    std::optional<Base::Instant> lastKeyframe_;
    /// When a link of just our bit rate would have sent all frames so far.
    Base::Instant drainedAt_;
    int lastQuantizer_ = finestQuantizer;
    /// Even the coarsest frame was too large, so only leaving images out can hold the rate.
    bool isOverloaded_ = false;
    bool isKeyframePutOff_ = false;
    bool owesClosingFrame_ = false;

    /// Real sizes over predicted ones in the motion now running.
    double correction_ = 1;
    /// Real size over predicted of the last keyframe, which tells how far the model misjudges the next of the same
    /// screen.
    double keyframeCorrection_ = 1;
    /// How much changed in the motion's last image.
    double lastAmountOfChange_ = 0;
};

} // namespace Platform
