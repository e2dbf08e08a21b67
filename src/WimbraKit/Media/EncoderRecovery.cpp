/*
 * Escalates from retry to rebuild to giving up, by counting failures in a row and the rebuilds
 * since the last healthy run.
 */
#include "WimbraKit/Media/EncoderRecovery.h"

#include "Base/Numbers.h"

namespace WimbraKit {

EncoderRecovery::EncoderRecovery(int failureLimit, int rebuildLimit, int healthyFrames)
    : failureLimit_(failureLimit), rebuildLimit_(rebuildLimit), healthyFrames_(healthyFrames) {}

void EncoderRecovery::encoded() {
    failures_ = 0;
    // Saturates, since a long run without failures would otherwise overflow.
    cleanFrames_ = Base::saturatingAdd(cleanFrames_, 1);
    if (cleanFrames_ >= healthyFrames_) {
        rebuilds_ = 0;
    }
}

EncoderRecovery::Action EncoderRecovery::failed(bool invalidSession) {
    cleanFrames_ = 0;
    ++failures_;
    if (!invalidSession && failures_ < failureLimit_) {
        return Action::retry;
    }
    // Retries start afresh after a rebuild: with a failure limit of 3, two more failures are
    // retried.
    failures_ = 0;
    if (rebuilds_ >= rebuildLimit_) {
        return Action::giveUp;
    }
    ++rebuilds_;
    return Action::rebuild;
}

} // namespace WimbraKit
