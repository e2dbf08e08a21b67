/*
 * Builds the host state from the stored settings, and derives what the status line and menu bar
 * show. Construction first settles the computer's identity: a stored UUID is read leniently and
 * rewritten in one spelling, and one that cannot be read is replaced. Whatever was lost on the way
 * becomes a single notice for the user. The derived values are worked out from the observed fields
 * at each call, so there is no second copy to keep in step.
 */
#include "Cavuno/Host/HostState.h"

#include "Base/Log.h"
#include "Base/Strings.h"
#include "Base/Text.h"
#include "WimbraKit/Support/ClientDeviceID.h"
#include "WimbraKit/Support/PlatformName.h"

namespace Cavuno {

using namespace WimbraKit;
using Base::localized;

namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "identity"};

/// The same UUID in any spelling that a hand or another tool may have given it: either case, braces, spaces around.
std::optional<Base::UUID> readIdentity(std::string_view text) {
    // Trimming comes first because the brace test looks at the very ends of the text.
    text = Base::trimmed(text);
    if (text.starts_with('{') && text.ends_with('}')) {
        // Text that passes both tests has at least two characters, so the length cannot wrap below
        // zero.
        text = text.substr(1, text.size() - 2);
    }
    return Base::UUID::parse(text);
}

std::optional<std::string> damageNotice(const std::optional<Platform::UserDefaults::Damage>& damage) {
    if (!damage) {
        return std::nullopt;
    }
    if (!damage->keptAs) {
        return localized("Some settings couldn’t be read ({}). The file is left as it is, and changed settings can’t "
                         "be saved until there is room for a copy of it.",
                         damage->reason);
    }
    return localized("Some settings couldn’t be read ({}) and are back to their defaults. The damaged file is kept as "
                     "{}.",
                     damage->reason, damage->keptAs->string());
}

} // namespace

// Delegates so that one load of the identity supplies both the constant `deviceID` and the notice.
HostState::HostState(Platform::UserDefaults& defaults, const Platform::SystemInfo& system)
    : HostState(defaults, system, loadIdentity(defaults)) {}

HostState::HostState(Platform::UserDefaults& defaults, const Platform::SystemInfo& system, Identity identity)
    : deviceID(identity.deviceID),
      name(system.computerName.value_or(std::string(linuxModel))),
      permissionRecovery(PermissionRecovery::load(defaults)),
      sharesWallpaper(defaults, "sharesWallpaper", true),
      allowsLANPairRequests(defaults, "allowsLANPairRequests", true),
      matchesClientResolution(defaults, "matchesClientResolution", false),
      sharesClipboard(defaults, "sharesClipboard", true) {
    settingsNotice = std::move(identity.notice);
}

HostPermissions HostState::permissions() const {
    return {
        .screenRecording = *canRecordScreen, .accessibility = *canInjectInput, .localNetwork = *localNetworkAllowed};
}

HostStatusLine HostState::statusLine() const {
    return HostStatusLine::make(*clientName, *isPaused, *transport, permissions(), *hostingTrouble);
}

MenuBarGlyph HostState::menuBarGlyph() const {
    // A paused viewer counts as none for the glyph, while the status line is given the name and
    // the pause separately.
    return WimbraKit::menuBarGlyph(clientName->has_value() && !*isPaused, permissions(), *hostingTrouble);
}

HostState::Identity HostState::loadIdentity(Platform::UserDefaults& defaults) {
    const std::optional<Platform::UserDefaults::Value> stored = defaults.value(ClientDeviceID::hostKey);
    // A stored value that is not a string gives null here and goes the way of an unreadable one,
    // while `stored` still holds it for the copy below.
    const auto* text = stored ? std::get_if<std::string>(&*stored) : nullptr;
    if (const auto readable = readIdentity(text ? *text : "")) {
        if (*text != readable->text()) {
            defaults.set(ClientDeviceID::hostKey, readable->text());
        }
        return {*readable, damageNotice(defaults.damage())};
    }
    const Base::UUID fresh = Base::UUID::random();
    // Stays empty on a first start, with nothing stored and no damage. At worst three notices
    // gather: the lost identity, the damaged file and the failed save.
    std::vector<std::string> notices;
    // Devices that paired before know this computer by the identity that is lost, so they must pair again; but a
    // computer without one could not pair at all. What was stored is kept for the user.
    if (stored || defaults.damage()) {
        logger.error("The stored identity cannot be read, so a new one replaces it");
        notices.push_back(localized("This computer’s identity couldn’t be read from its settings, so it has a new "
                                    "one: devices paired with it before must pair again."));
    }
    if (const auto damage = damageNotice(defaults.damage())) {
        notices.push_back(*damage);
    }
    // The order matters: the old value is copied before the new identity overwrites its key. If
    // the copy throws, the overwriting is skipped and the old value stays where it was.
    try {
        if (stored) {
            defaults.store(unreadableDeviceIDKey, *stored);
        }
        defaults.store(ClientDeviceID::hostKey, fresh.text());
    } catch (const std::exception& failure) {
        notices.push_back(localized("The new identity couldn’t be saved ({}), so devices that pair now must pair "
                                    "again after Cavuno restarts.",
                                    failure.what()));
    }
    // The fresh identity is returned even when it could not be saved, so it holds for this run.
    return {fresh, notices.empty() ? std::nullopt : std::optional(Base::joined(notices, " "))};
}

} // namespace Cavuno
