#include "Cavuno/App/LinuxHostBackEnds.h"

#include "GlissarkNet/GlissarkNode.h"
#include "Platform/Linux/Desktop/LinuxSystemInfo.h"

#include <cstdlib>

namespace Cavuno {
namespace {

std::string desktopEnvironment(const LinuxHostBackEnds::Desktop& desktop) {
    const char* usersOwn = std::getenv("XDG_CURRENT_DESKTOP");
    return desktop.environment.empty() && usersOwn ? usersOwn : desktop.environment;
}

} // namespace

LinuxHostBackEnds::LinuxHostBackEnds(Base::EventLoop& loop, Application application, const Desktop& desktop)
    : sound(loop, application.defaults, desktop.soundServer),
      clipboard(desktop.displayName),
      screenCapture(desktop.displayName),
      displays(loop, application.defaults, desktop.displayName),
      loop_(loop),
      application_(std::move(application)),
      displayAwake_(desktop.displayName, desktop.sessionBus),
      input_(desktop.displayName),
      inputSources_(desktop.displayName),
      permissions_(desktop.displayName),
      notifications_(desktop.sessionBus),
      wallpapers_(loop, images, {desktopEnvironment(desktop), application_.folders.configuration},
                  desktop.displayName) {}

HostServices LinuxHostBackEnds::services(HostShell shell) {
    const auto bindNode = [this](Base::Bytes secretKey) {
        return GlissarkNet::GlissarkNode::bind(loop_, application_.interfaces, std::move(secretKey),
                                               application_.network);
    };
    return {
        .executor = loop_,
        .sending = sending_,
        .background = background_,
        .keyring = keyring_,
        .folders = application_.folders,
        .system = Platform::readSystemInfo(),
        .defaults = application_.defaults,
        .secrets = application_.secrets,
        .diagnostics = application_.diagnostics,
        .bindNode = bindNode,
        .discovery = application_.discovery,
        .displays = displays,
        .displayModes = displays,
        .displayAwake = displayAwake_,
        .screenCapture = screenCapture,
        .compression = compression_,
        .soundCapture = sound,
        .soundCodec = soundCodec,
        .soundOutputs = sound,
        .input = input_,
        .inputSources = inputSources_,
        .clipboard = clipboard,
        .permissions = permissions_,
        .notifications = notifications_,
        .wallpapers = wallpapers_,
        .images = images,
        .shell = std::move(shell),
    };
}

} // namespace Cavuno
