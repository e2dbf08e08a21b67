#pragma once

#include "Cavuno/Updates/UpdateItem.h"

namespace Platform {
struct Application;
}

namespace Cavuno {

/// Reads the list of releases, trusting nothing in it but what the publisher's key has signed. docs/updates.md
/// describes the format. Failures are thrown with a reason that can be shown.
class UpdateFeed {
public:
    static constexpr std::size_t maxLength = 1024 * 1024;

    /// `publicKey` is an Ed25519 key in Base64. Throws when it is not one.
    explicit UpdateFeed(std::string_view publicKey);

    /// The newest release, if it is newer than `running`: a higher version, or a higher build of the same version.
    /// It counts as critical when any release that it would bring in is.
    [[nodiscard]] std::optional<UpdateItem> newestUpdate(Base::ByteView feed,
                                                         const Platform::Application& running) const;

private:
    Base::Bytes publicKey_;
};

} // namespace Cavuno
