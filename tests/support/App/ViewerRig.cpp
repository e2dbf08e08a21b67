/*
 * Builds the real client model on the rig's fakes and sets up what surrounds it: stored pairings,
 * cached wallpapers, advertised services and awaited pictures. The model comes into being on the
 * first call of model(), so what a test stores before that call is what the model starts from.
 * Work posted to the manual executor runs when a helper or the test drives it, which is why
 * several helpers end by running it until idle.
 */
#include "support/App/ViewerRig.h"

#include "support/Await.h"

namespace Testing {

using Cavuno::ClientModel;
using Cavuno::PairedHostList;

ClientModel& ViewerRig::model() {
    if (!model_) {
        model_ = std::make_unique<ClientModel>(environment(), bindNode());
        // Its paired computers are read on the keyring's thread, which is the executor here.
        executor.runUntilIdle();
    }
    return *model_;
}

Cavuno::ClientEnvironment ViewerRig::environment() {
    return {
        .executor = executor,
        .keyring = keyring ? *keyring : executor,
        .discovery = discovery,
        .displays = displays,
        .videoDecoding = videoDecoding,
        .soundPlayback = soundPlayback,
        .soundCodec = soundCodec,
        .imageCodec = imageCodec,
        .keychain = keychain,
        .secrets = secrets,
        .defaults = defaults,
        .preferences = preferences,
        .folders = home.folders(),
        .deviceName = "Laptop",
    };
}

ClientModel::BindNode ViewerRig::bindNode() {
    // The lambda holds a pointer to the rig, so the rig must outlive the function returned here.
    // The pointer lives in the lambda object, not in the coroutine's frame, so that object must
    // still exist when the body runs.
    return [this]() -> Base::Task<std::shared_ptr<GlissarkNet::Node>> {
        // Counted before the failure check, so a failed attempt counts too.
        ++bindCount;
        if (bindFailure) {
            std::rethrow_exception(bindFailure);
        }
        co_return node;
    };
}

GlissarkNet::SecretKeyStore::Item ViewerRig::pairedHostsItem() {
    return {secrets, std::string(PairedHostList::service), std::string(PairedHostList::account)};
}

void ViewerRig::storePaired(const std::vector<WimbraKit::PairedHost>& hosts) {
    pairedHostsItem().write(WimbraKit::encodePairedHosts(hosts));
}

std::vector<WimbraKit::PairedHost> ViewerRig::storedPaired() {
    // A store without the item is read as the text [], which decodes to an empty list.
    return WimbraKit::decodePairedHosts(pairedHostsItem().read().value_or(Base::toBytes("[]")));
}

void ViewerRig::storeWallpaper(const Base::UUID& host, std::uint32_t displayID, const Platform::Bitmap& picture) {
    const Base::Path file = Cavuno::WallpaperCache(home.folders()).wallpaperURL(host, displayID);
    Base::writeFileAtomically(file, imageCodec.encodeJPEG(picture, 0.9).value());
}

void ViewerRig::advertise(std::vector<Platform::DiscoveredService> services) {
    for (const Platform::DiscoveredService& service : services) {
        // An address that the test has already set for this name is kept.
        discovery.addresses.try_emplace(service.endpoint.name, "192.168.1.20:51820");
    }
    // Moved from after the loop has read the names, and with the addresses in place before the
    // services appear.
    discovery.setServices(std::move(services));
    model().startBrowsing();
    executor.runUntilIdle();
}

bool ViewerRig::awaitPicture(std::uint8_t shade) {
    return eventually([&] {
        // Each poll also drives the executor, so that work handed back to it by the decoding
        // thread gets done.
        executor.runUntilIdle();
        const auto picture = model().session()->displayLayer().picture();
        // Compares the lowest byte of the top left pixel: 0x010101 gives 1, the default shade.
        return picture && (picture->at(0, 0) & 0xFF) == shade;
    });
}

} // namespace Testing
