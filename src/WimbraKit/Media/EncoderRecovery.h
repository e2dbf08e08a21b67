#pragma once

namespace WimbraKit {

/// Decides what follows a failure of the video encoder.
class EncoderRecovery {
public:
    enum class Action { retry, rebuild, giveUp };

    /// `failureLimit` failures in a row rebuild the encoder, and `rebuildLimit` rebuilds are tried before giving up.
    /// `healthyFrames` frames in a row make it forget the rebuilds.
    EncoderRecovery(int failureLimit, int rebuildLimit, int healthyFrames);

    void encoded();

    /// An invalid session is not worth a retry.
    [[nodiscard]] Action failed(bool invalidSession);

private:
    int failureLimit_;
    int rebuildLimit_;
    int healthyFrames_;
    int failures_ = 0;
    int rebuilds_ = 0;
    int cleanFrames_ = 0;
};

} // namespace WimbraKit
