/*
 * Shows the banner when a connection turns slow, and starts afresh once streaming stops.
 */
#include "WimbraKit/Presentation/SlowConnectionNotice.h"

namespace WimbraKit {

void SlowConnectionNotice::update(bool isSlow, bool isStreaming, Base::Instant now) {
    if (!isStreaming) {
        *this = {};
        return;
    }
    // A spell that begins in the quiet period stays unannounced to its end, because `wasSlow_` is
    // set all the same. With a showing at 0 seconds, slowness from 50 to 90 shows nothing at 60.
    const bool isQuiet = shownAt_ && now - *shownAt_ < quietPeriod;
    if (!isSlow) {
        hide();
    } else if (!wasSlow_ && !isQuiet) {
        isShown_ = true;
        shownAt_ = now;
    }
    wasSlow_ = isSlow;
}

} // namespace WimbraKit
