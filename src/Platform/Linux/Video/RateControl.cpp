#include "Platform/Linux/Video/RateControl.h"

#include <algorithm>

namespace Platform {
namespace {

// Budgets are given as the time that the bytes take at the stream's bit rate, which is the delay they cause on a link
// with nothing to spare.

/// How far the frames of a moving screen may run ahead of the bit rate.
constexpr Base::Seconds longestBacklog = 66ms;
/// One step towards a sharp picture. Smaller steps add up to more bytes; larger ones hold up the next keystroke.
constexpr Base::Seconds sharpeningBudget = 100ms;
constexpr int smallestSharpeningStep = 4;
/// A keyframe of a screen at rest may be this large to come out as sharp as the picture it replaces.
constexpr Base::Seconds restingKeyframeBudget = 600ms;

/// After this long without a change the screen is taken to be at rest.
constexpr Base::Duration restDelay = 40ms;
/// A viewer learns of a lost frame only from a later one, and would otherwise show a stale picture for as long as the
/// screen stands still. So an empty frame follows the last, late enough to stay out of the way of typing.
constexpr Base::Duration closingDelay = 200ms;

// The correction is bounded, so that a misjudged frame is at worst some times its budget.
constexpr double leastCorrection = 0.15;
constexpr double greatestCorrection = 3;
/// A rise in the amount of change by this factor is new content, of which the correction knows nothing.
constexpr double sceneCutFactor = 3;

double amountOfChange(const ImageChange& change) {
    int sum = 0;
    for (const ImageChange::Block& block : change.blocks) {
        sum += std::min(block.residual, block.detail);
    }
    return sum;
}

} // namespace

RateControl::RateControl(int bitRate, int frameRate, std::optional<Base::Duration> keyframeInterval)
    : frameInterval_(1.0 / std::max(frameRate, 1)), keyframeInterval_(keyframeInterval) {
    setBitRate(bitRate);
}

void RateControl::setBitRate(int bitRate) {
    bytesPerSecond_ = std::max(bitRate / 8, 1);
}

void RateControl::setMaxQuantizer(std::optional<int> quantizer) {
    maxQuantizer_ = quantizer.value_or(SizeModel::coarsestQuantizer);
}

int RateControl::finestWithin(double budget, auto size) const {
    int fine = std::min(finestQuantizer, maxQuantizer_);
    if (size(fine) <= budget) {
        return fine;
    }
    int coarse = maxQuantizer_;
    while (coarse - fine > 1) {
        const int middle = (fine + coarse) / 2;
        (size(middle) <= budget ? coarse : fine) = middle;
    }
    return coarse;
}

std::optional<RateControl::Plan> RateControl::plan(const ImageChange& change, Base::Instant now, bool forceKeyframe) {
    now_ = now;
    model_.follow(change);
    // Somebody is waiting for this one, perhaps on a link that loses packets: small now, sharp later.
    if (forceKeyframe || !lastKeyframe_) {
        return planKeyframe(change, longestBacklog);
    }
    if (change.changedBlocks == 0) {
        const std::optional<Base::Instant> repeatAt = schedule().repeatAt;
        if (!repeatAt || now < *repeatAt) {
            return std::nullopt;
        }
        if (isKeyframePutOff_) {
            return planKeyframe(change, restingKeyframeBudget);
        }
        return isSharp() ? Plan{.quantizer = lastQuantizer_, .isClosing = true} : planSharpening(change);
    }
    if (isKeyframeDue()) {
        if (change.coversMostOfImage()) {
            return planKeyframe(change, longestBacklog);
        }
        if (isKeyframePutOff_) {
            return planKeyframe(change, restingKeyframeBudget);
        }
        // A keystroke shall not wait for a whole page: it goes first, and the keyframe follows.
        isKeyframePutOff_ = true;
    }
    return planChange(change);
}

RateControl::Plan RateControl::planChange(const ImageChange& change) {
    const double amount = amountOfChange(change);
    const bool isNewScene = now_ - lastFrame_ > 10 * frameInterval_ || amount > sceneCutFactor * lastAmountOfChange_;
    if (isNewScene) {
        correction_ = std::max(correction_, 1.0);
    }
    lastAmountOfChange_ = amount;

    // Using only half of the room, or making up only half of an excess, keeps the quality from swinging.
    const Base::Seconds room = longestBacklog - backlog();
    const Base::Seconds budget = std::max((frameInterval_ + room) / 2, frameInterval_ / 2);
    const auto size = [&](int quantizer) { return correction_ * model_.deltaBytes(change, quantizer); };
    const int quantizer = finestWithin(bytesIn(budget), size);
    const int wanted = quantizer - lastQuantizer_;
    if (isNewScene && wanted > 0) {
        return {.isKeyframe = false, .quantizer = quantizer};
    }
    // Where the quantizer's step meets a film's grain, one notch can double a frame. So within a scene, feel the way.
    // A finer frame codes afresh every block that the viewer has coarser, which on a moving screen is all of them, so
    // it goes one notch a frame even into a new scene: a leap would hold up the frames behind it on a slow link.
    const bool isFiner = wanted < -1 || (wanted < 0 && quantizer == finestQuantizer);
    const int damped = wanted > 0 ? std::max(wanted / 2, 1) : (isFiner ? -1 : 0);
    return {.isKeyframe = false, .quantizer = std::min(lastQuantizer_ + damped, maxQuantizer_)};
}

RateControl::Plan RateControl::planSharpening(const ImageChange& change) const {
    const auto size = [&](int quantizer) { return model_.deltaBytes(change, quantizer); };
    const int quantizer =
        std::min(finestWithin(bytesIn(sharpeningBudget), size), lastQuantizer_ - smallestSharpeningStep);
    // A last step of one or two would hardly change the picture; take it along.
    const bool isNearlyThere = quantizer - finestQuantizer < smallestSharpeningStep - 1;
    return {.isKeyframe = false, .quantizer = isNearlyThere ? std::min(finestQuantizer, maxQuantizer_) : quantizer};
}

RateControl::Plan RateControl::planKeyframe(const ImageChange& change, Base::Seconds budget) const {
    const auto size = [&](int quantizer) { return keyframeCorrection_ * model_.keyframeBytes(change, quantizer); };
    return {.isKeyframe = true, .quantizer = finestWithin(bytesIn(budget), size)};
}

void RateControl::coded(const ImageChange& change, const Plan& plan, std::size_t bytes) {
    owesClosingFrame_ = !plan.isClosing;
    if (plan.isClosing) {
        return;
    }
    const auto size = static_cast<double>(bytes);
    // Small frames are mostly headers and say nothing about the model.
    const double small = bytesIn(frameInterval_) / 8;
    if (plan.isKeyframe) {
        const double ratio = std::max(size, small) / std::max(model_.keyframeBytes(change, plan.quantizer), small);
        keyframeCorrection_ = std::clamp(ratio, leastCorrection, greatestCorrection);
    } else if (change.changedBlocks > 0) {
        const double ratio = std::max(size, small) / std::max(model_.deltaBytes(change, plan.quantizer), small);
        correction_ = std::clamp((3 * correction_ + ratio) / 4, leastCorrection, greatestCorrection);
    }
    model_.coded(change, plan.quantizer, plan.isKeyframe);

    drainedAt_ = std::max(drainedAt_, now_) + Base::toDuration(Base::Seconds(size / bytesPerSecond_));
    isOverloaded_ = plan.quantizer == maxQuantizer_ && !plan.isKeyframe;
    lastFrame_ = now_;
    lastQuantizer_ = plan.quantizer;
    if (plan.isKeyframe) {
        lastKeyframe_ = now_;
        isKeyframePutOff_ = false;
    }
}

CompressionSchedule RateControl::schedule() const {
    CompressionSchedule schedule;
    if (isOverloaded_) {
        schedule.notBefore = drainedAt_ - Base::toDuration(longestBacklog);
    }
    if (isKeyframePutOff_ || !isSharp()) {
        schedule.repeatAt = std::max(lastFrame_ + restDelay, drainedAt_ - Base::toDuration(longestBacklog / 2));
    } else if (owesClosingFrame_) {
        schedule.repeatAt = std::max(lastFrame_ + closingDelay, drainedAt_);
    }
    return schedule;
}

/// Two frames early, so that one that is put off still keeps to the interval.
bool RateControl::isKeyframeDue() const {
    return keyframeInterval_ && now_ - *lastKeyframe_ >= *keyframeInterval_ - 2 * frameInterval_;
}

Base::Seconds RateControl::backlog() const {
    return std::max(drainedAt_ - now_, Base::Duration::zero());
}

} // namespace Platform
