#pragma once

#include "Base/Executor.h"
#include "Platform/Folders.h"

namespace Platform {
class Displays;
class ImageCodec;
class Keychain;
class ServiceDiscovery;
class SoundCodec;
class SoundPlayback;
class UserDefaults;
class VideoDecoding;
} // namespace Platform

namespace GlissarkNet {
class SecretKeyStore;
}

namespace Cavuno {

class InputPreferences;

/// What the viewer role needs of the system. All of it outlives the model and its sessions.
struct ClientEnvironment {
    /// The main thread's.
    Base::Executor& executor;
    /// Where the keychain is called: a call may wait seconds for a keyring that is starting, or minutes for the user
    /// to unlock it, and the windows are not to wait with it. One thread, so that calls land in the order made.
    Base::Executor& keyring;
    Platform::ServiceDiscovery& discovery;
    const Platform::Displays& displays;
    Platform::VideoDecoding& videoDecoding;
    Platform::SoundPlayback& soundPlayback;
    Platform::SoundCodec& soundCodec;
    const Platform::ImageCodec& imageCodec;
    Platform::Keychain& keychain;
    GlissarkNet::SecretKeyStore& secrets;
    Platform::UserDefaults& defaults;
    const InputPreferences& preferences;
    Platform::Folders folders;
    /// What hosts are told that this computer is called.
    std::string deviceName;
};

} // namespace Cavuno
