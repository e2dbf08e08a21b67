#pragma once

#include "Platform/ImageCodec.h"
#include "WimbraKit/Pairing/PairedHost.h"
#include "WimbraKit/Presentation/HostStatus.h"

namespace WimbraKit {

/// Everything that one item of the computer list shows.
struct HostItem {
    PairedHost host;
    HostStatus status = HostStatus::offline;
    /// The computer's wallpaper, if one is cached.
    std::optional<Platform::Bitmap> thumbnail;
    bool remoteAccess = false;
    /// Ages are measured up to this.
    Base::Date now;

    bool operator==(const HostItem&) const = default;
};

} // namespace WimbraKit
