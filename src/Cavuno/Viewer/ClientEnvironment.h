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
