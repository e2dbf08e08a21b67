/*
 * Answers each change in what a viewer should know with a message to its session, and leaves the
 * slow part, the wallpapers, to a coroutine spawned on that session. `sendHostInfo` creates
 * `sentWallpapers`, which serves both as the mark of a welcomed session and as the record of the
 * revisions it already has. The resend methods and `sendWallpapers` depend on that mark, so they
 * do nothing for a session that has not had its host info. Reading the display list also refreshes
 * `canRecordScreen`, which the notices then use.
 */
#include "Cavuno/Host/ViewerBriefing.h"

#include "Base/Strings.h"
#include "Base/Text.h"
#include "Cavuno/Host/AttachedDisplays.h"
#include "Platform/Permissions.h"
#include "WimbraKit/Input/RemoteAction.h"

namespace Cavuno {
namespace {

using namespace WimbraKit;

// A session at version 13 gets its host info without `os` being set here; one at 14 gets it.
constexpr std::uint16_t firstVersionWithHostOS = 14;

bool mayBeTold(const Session& session) {
    return session.isApproved && !session.isClosed();
}

} // namespace

// The display list is read once and shared by both messages. The notices come last because they
// read the screen recording state that `shareableDisplays` has just refreshed.
void ViewerBriefing::welcome(Session& session) {
    DisplayList displays = shareableDisplays();
    sessionLogger.notice("Sending {} displays", displays.size());
    session.send(Messages::DisplayList{displays});
    sendHostInfo(session, std::move(displays));
    sendPermissionNotices(session);
}

ViewerBriefing::DisplayList ViewerBriefing::shareableDisplays() {
    host_.state.canRecordScreen = host_.services.permissions.isGranted(Platform::Permissions::Kind::screenRecording);
    return screenList(host_.services.displays);
}

// The screen permission and the current display are brought up to date even if the session may not
// be told. Before the welcome only the list goes out, since `sendWallpapers` stops without
// `sentWallpapers`.
void ViewerBriefing::sendDisplayList(Session& session, std::optional<std::uint32_t> excluding, bool offersFailedBack) {
    if (host_.sessions.isControlling(session) && !session.displayID) {
        host_.state.currentDisplay = std::nullopt;
    }
    DisplayList displays = CaptureStops::displays(shareableDisplays(), excluding, offersFailedBack);
    if (mayBeTold(session)) {
        session.send(Messages::DisplayList{displays});
        session.spawn(sendWallpapers(session, std::move(displays)));
    }
}

Base::Task<> ViewerBriefing::resendDisplayList(Session& session) {
    sendDisplayList(session);
    co_return;
}

void ViewerBriefing::sendPermissionNotices(Session& session) const {
    std::vector<std::string> lines;
    if (!*host_.state.canRecordScreen) {
        lines.push_back(Base::localized("The Mac doesn’t have Screen Recording permission, so it can’t be seen."));
    }
    if (!*host_.state.canInjectInput) {
        lines.push_back(Base::localized("The Mac doesn’t have Accessibility permission, so it can’t be controlled."));
    }
    if (session.captureProblem) {
        lines.push_back(*session.captureProblem);
    }
    if (session.actionProblem) {
        lines.push_back(*session.actionProblem);
    }
    // With both permissions missing the text has two lines; once one is granted the shorter text
    // differs and is sent. When the last problem goes, the empty text differs too, which clears
    // the notice.
    if (std::string text = Base::joined(lines, "\n"); text != session.notice) {
        session.notice = std::move(text);
        session.send(Messages::Notice{session.notice});
    }
}

void ViewerBriefing::reportAction(Session& session, WimbraKit::RemoteAction action, bool isDone) const {
    session.actionProblem = isDone ? std::nullopt
                                   : std::optional(Base::localized("This computer’s desktop has nothing like “{}”.",
                                                                   WimbraKit::title(action)));
    sendPermissionNotices(session);
}

// Unlike `resendWallpapers`, this empties the record of sent revisions, so every wallpaper that
// can be made goes out again.
void ViewerBriefing::resendHostInfo() {
    if (Session* session = welcomedController()) {
        sendHostInfo(*session, shareableDisplays());
    }
}

void ViewerBriefing::resendWallpapers() {
    if (Session* session = welcomedController()) {
        session->spawn(sendWallpapers(*session, shareableDisplays()));
    }
}

void ViewerBriefing::sendHostInfo(Session& session, DisplayList displays) {
    if (!mayBeTold(session)) {
        return;
    }
    sessionLogger.notice("Sending host info to {}", Base::Private{session.loggedName()});
    HostInfo info = provider_.hostInfo(sharesWallpapers());
    if (session.protocolVersion >= firstVersionWithHostOS) {
        // The protocol knows two systems. Linux has the keyboard of this one, and is told apart by its model name.
        info.os = HostOS::windows;
    }
    session.send(Messages::HostInfo{std::move(info)});
    // This must precede the spawn, as `sendWallpapers` gives up when the record is absent.
    session.sentWallpapers.emplace();
    session.spawn(sendWallpapers(session, std::move(displays)));
}

Base::Task<> ViewerBriefing::sendWallpapers(Session& session, DisplayList displays) {
    if (!sharesWallpapers() || !session.sentWallpapers) {
        co_return;
    }
    const HostInfoProvider::Thumbnails thumbnails = co_await provider_.thumbnails(displays);
    // Sharing may have been turned off or the session closed during the wait, so both are asked
    // again before anything is sent.
    if (!sharesWallpapers() || !mayBeTold(session)) {
        co_return;
    }
    auto& sentRevisions = *session.sentWallpapers;
    for (const DisplayInfo& display : displays) {
        const auto made = thumbnails.find(display.id);
        if (made == thumbnails.end()) {
            continue;
        }
        const auto& [revision, data] = made->second;
        // If revision 5 was sent for a display, another 5 is skipped and a 6 is sent and recorded.
        if (const auto sent = sentRevisions.find(display.id); sent == sentRevisions.end() || sent->second != revision) {
            session.send(Messages::Wallpaper{display.id, revision, WimbraProtocol::wallpaperFormatJPEG, data});
            sentRevisions[display.id] = revision;
        }
    }
}

bool ViewerBriefing::sharesWallpapers() const {
    return *host_.state.sharesWallpaper && !*host_.state.needsWallpaperNotice;
}

Session* ViewerBriefing::welcomedController() const {
    Session* session = host_.sessions.controlling();
    return session && session->sentWallpapers ? session : nullptr;
}

} // namespace Cavuno
