#pragma once

#include "Base/Executor.h"
#include "Platform/Folders.h"
#include "Platform/SystemInfo.h"
#include "WimbraKit/Presentation/HostPermissions.h"

#include <functional>

namespace GlissarkNet {
class Node;
class SecretKeyStore;
} // namespace GlissarkNet

namespace Platform {
class Clipboard;
class DiagnosticSource;
class DisplayAwake;
class DisplayModes;
class Displays;
class ImageCodec;
class InputSink;
class InputSources;
class Permissions;
class ScreenCapture;
class ServiceDiscovery;
class SoundCapture;
class SoundCodec;
class SoundOutputs;
class UserDefaults;
class UserNotifications;
class VideoCompression;
class WallpaperSource;
} // namespace Platform

namespace Cavuno {

/// What only the application around the host model can do for it.
struct HostShell {
    /// Shows the user where, or how, a missing permission is to be had.
    std::function<void(WimbraKit::HostPermission)> openSettings;
    /// Arranges for the application to start again once this process has gone. Throws when it cannot.
    std::function<void()> prepareRelaunch;
    /// Asks the application to quit, in the course of which it calls `HostModel::shutDown`.
    std::function<void()> quit;
};

/// All that the host model needs of the world. Whatever is referred to outlives the model.
struct HostServices {
    /// The main thread.
    Base::Executor& executor;
    /// Where sessions write to the network, so that a busy main thread never holds up a frame.
    Base::Executor& sending;
    /// For slow work that nobody waits for. It stops before the other services go.
    Base::Executor& background;
    /// Where the node's key is read from the keychain. A call may wait seconds for a keyring that is starting, or
    /// minutes for the user to unlock it, and the windows are not to wait with it.
    Base::Executor& keyring;

    Platform::Folders folders;
    Platform::SystemInfo system;
    Platform::UserDefaults& defaults;
    GlissarkNet::SecretKeyStore& secrets;
    Platform::DiagnosticSource& diagnostics;

    /// Throws when the node cannot be bound.
    std::function<std::shared_ptr<GlissarkNet::Node>(Base::Bytes secretKey)> bindNode;
    Platform::ServiceDiscovery& discovery;

    Platform::Displays& displays;
    Platform::DisplayModes& displayModes;
    Platform::DisplayAwake& displayAwake;
    Platform::ScreenCapture& screenCapture;
    Platform::VideoCompression& compression;

    Platform::SoundCapture& soundCapture;
    Platform::SoundCodec& soundCodec;
    Platform::SoundOutputs& soundOutputs;

    Platform::InputSink& input;
    Platform::InputSources& inputSources;
    Platform::Clipboard& clipboard;

    Platform::Permissions& permissions;
    Platform::UserNotifications& notifications;
    Platform::WallpaperSource& wallpapers;
    const Platform::ImageCodec& images;

    HostShell shell;
};

} // namespace Cavuno
