#pragma once

#include "Cavuno/Host/HostContext.h"
#include "Cavuno/Host/HostInfoProvider.h"

namespace Cavuno {

/// Keeps an admitted viewer informed: which displays there are, what computer this is, its wallpapers, and why picture
/// or control is missing.
class ViewerBriefing {
public:
    ViewerBriefing(HostContext host, HostInfoProvider& provider) : host_(host), provider_(provider) {}

    /// The displays, the host's information and any notice; the wallpapers follow once they are made.
    void welcome(Session& session);

    /// Leaves `excluding` out, unless no display would be left and `offersFailedBack` is set.
    void sendDisplayList(Session& session, std::optional<std::uint32_t> excluding = {}, bool offersFailedBack = false);
    /// For the session's selection chain.
    Base::Task<> resendDisplayList(Session& session);

    /// Sends nothing when the viewer already has that text. An empty one says that all is well again.
    void sendPermissionNotices(Session& session) const;
    /// Tells the viewer when the desktop had nothing for its action, until one that it has.
    void reportAction(Session& session, WimbraKit::RemoteAction action, bool isDone) const;

    // For the controlling viewer, if it has been welcomed.
    void resendHostInfo();
    void resendWallpapers();

private:
    using DisplayList = std::vector<WimbraKit::DisplayInfo>;

    [[nodiscard]] DisplayList shareableDisplays();
    void sendHostInfo(Session& session, DisplayList displays);
    Base::Task<> sendWallpapers(Session& session, DisplayList displays);
    [[nodiscard]] bool sharesWallpapers() const;
    [[nodiscard]] Session* welcomedController() const;

    HostContext host_;
    HostInfoProvider& provider_;
};

} // namespace Cavuno
