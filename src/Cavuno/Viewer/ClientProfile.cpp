/*
 * Builds what a session tells its host: the greeting with a lasting device ID, the video request
 * and the wanted sound route. The ID is loaded once and then kept, and so are the codecs and panel
 * size, while quality, frame rate and sound route are looked up afresh at each call.
 */
#include "Cavuno/Viewer/ClientProfile.h"

#include "Base/Numbers.h"
#include "Cavuno/Input/InputPreferences.h"
#include "Platform/Displays.h"
#include "Platform/Keychain.h"
#include "Platform/VideoDecoding.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "WimbraKit/Support/ClientDeviceID.h"

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr std::uint16_t videoRequestVersion = 15;
constexpr std::uint16_t videoQualityVersion = 17;
constexpr std::uint16_t usualFrameRate = 60;

Platform::Keychain::ItemName deviceIDItem() {
    return {std::string(Platform::bundleIdentifier), std::string(ClientDeviceID::key)};
}

// A keychain error counts as no ID, which sends `loadClientDeviceID` on to the migration.
std::optional<Base::UUID> readClientDeviceID(Platform::Keychain& keychain) {
    try {
        return Base::UUID::parse(Base::asText(keychain.read(deviceIDItem()).value_or(Base::Bytes())));
    } catch (const Platform::KeychainError&) {
        return std::nullopt;
    }
}

bool saveClientDeviceID(Platform::Keychain& keychain, const Base::UUID& id) {
    try {
        return keychain.add(deviceIDItem(), Base::asBytes(id.text()));
    } catch (const Platform::KeychainError&) {
        return false;
    }
}

// The keychain comes first; the user defaults are consulted only if it gives no usable ID. The
// callback tells the migration whether the ID reached the keychain, with false for an error.
Base::UUID loadClientDeviceID(Platform::Keychain& keychain, Platform::UserDefaults& defaults) {
    if (const auto stored = readClientDeviceID(keychain)) {
        return *stored;
    }
    return ClientDeviceID::migrate(defaults, ClientDeviceID::key,
                                   [&](const Base::UUID& id) { return saveClientDeviceID(keychain, id); });
}

} // namespace

Messages::Hello ClientProfile::hello() {
    // Later greetings carry the same ID without another keychain call, even if saving it failed.
    if (!deviceID_) {
        deviceID_ = loadClientDeviceID(environment_.keychain, environment_.defaults);
    }
    return {*deviceID_, environment_.deviceName, WimbraProtocol::version, Role::client};
}

std::optional<VideoRequest> ClientProfile::videoRequest(std::uint16_t hostVersion) {
    // Version 14 gets no request, 15 and 16 get codecs and panel size, and 17 adds quality and
    // frame rate.
    if (hostVersion < videoRequestVersion) {
        return std::nullopt;
    }
    const Platform::VideoDecoding& decoding = environment_.videoDecoding;
    const std::vector<Platform::Display>& displays = environment_.displays.list();
    // With no display attached, a default one stands in, as `front()` of an empty list is
    // undefined.
    const Platform::Display main = displays.empty() ? Platform::Display() : displays.front();

    if (!baseVideoRequest_) {
        baseVideoRequest_ = {
            .codecs = decoding.decodes(Platform::VideoStandard::hevc) ? VideoCodecs::all : VideoCodecs::h264,
            .panelWidth = static_cast<std::uint32_t>(main.pixelSize.width),
            .panelHeight = static_cast<std::uint32_t>(main.pixelSize.height),
        };
    }
    VideoRequest request = *baseVideoRequest_;
    if (hostVersion >= videoQualityVersion) {
        const VideoQuality wanted = environment_.preferences.settings().videoQuality;
        // Only `text` depends on 4:4:4 decoding; without it the request falls back to `balanced`.
        const bool isDecodable = wanted != VideoQuality::text || decoding.decodesChroma444();
        request.quality = isDecodable ? wanted : VideoQuality::balanced;
        // A rate below 1 counts as unknown and becomes 60; a display at 143.9 Hz asks for 144.
        request.maxFrameRate = main.refreshRate >= 1 ? Base::rounded<std::uint16_t>(main.refreshRate) : usualFrameRate;
    }
    return request;
}

AudioRoute ClientProfile::audioRoute() const {
    return environment_.preferences.settings().audioRoute;
}

} // namespace Cavuno
