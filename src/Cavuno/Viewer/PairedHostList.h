#pragma once

#include "Base/Observed.h"
#include "Platform/ImageCodec.h"
#include "WimbraKit/Pairing/PairedHost.h"
#include "WimbraKit/Pairing/SecureStorage.h"

#include <map>

namespace Cavuno {

/// The computers that this viewer has paired with. It reads its storage once; from then on memory is the truth, and
/// each save rewrites the storage whole. Main thread only.
class PairedHostList {
public:
    /// Where the keychain holds it.
    static constexpr std::string_view service = "llc.hollbet.wimbra.client";
    static constexpr std::string_view account = "pairedHosts";

    /// Storage that cannot be read gives an empty list.
    explicit PairedHostList(WimbraKit::SecureStorage& storage);
    /// Empty until it is given what `read` gave.
    struct Unread {};
    PairedHostList(WimbraKit::SecureStorage& storage, Unread) : storage_(storage) {}

    /// What `storage` holds, on any thread. Throws why it cannot be read.
    [[nodiscard]] static std::vector<WimbraKit::PairedHost> read(WimbraKit::SecureStorage& storage);
    /// Takes what `read` gives, or is unreadable for what it throws.
    void take(const std::function<std::vector<WimbraKit::PairedHost>()>& read);

    Base::Observed<std::vector<WimbraKit::PairedHost>> hosts;
    /// The wallpaper of each host's main display; never stored here.
    Base::Observed<std::map<Base::UUID, Platform::Bitmap>> thumbnails;

    [[nodiscard]] std::optional<WimbraKit::PairedHost> find(const Base::UUID& id) const;

    /// Throws when the write fails, and also when the stored list could not be read: writing would erase it.
    void save() { storage_.write(toSave()); }
    /// What a save writes, for one made on another thread. Throws as `save` does when the stored list was unreadable.
    [[nodiscard]] Base::Bytes toSave() const;
    /// Whether the stored list has been read, or found unreadable. Observed: until then an empty list tells nothing.
    [[nodiscard]] bool isRead() const { return isRead_.get(); }
    /// Whether the stored list could not be read, and so is left as it is.
    [[nodiscard]] bool isUnreadable() const { return isUnreadable_; }
    /// Whether it could not be read for want of a keyring, which starting anew cannot help.
    [[nodiscard]] bool awaitsKeyring() const { return awaitsKeyring_; }
    /// What starting anew stores, on any thread: the hosts of the stored list, with those paired meanwhile added; or,
    /// if the stored list is still damaged, only those paired meanwhile, after its bytes were given to `keepAside`.
    [[nodiscard]] static std::vector<WimbraKit::PairedHost>
    startedAnew(const std::optional<Base::Bytes>& stored, const std::vector<WimbraKit::PairedHost>& meanwhile,
                const std::function<void(Base::ByteView)>& keepAside);
    /// Takes the list that was stored anew, and from now on saves.
    void storedAnew(std::vector<WimbraKit::PairedHost> stored);

private:
    WimbraKit::SecureStorage& storage_;
    Base::Observed<bool> isRead_ = false;
    bool isUnreadable_ = false;
    bool awaitsKeyring_ = false;
};

} // namespace Cavuno
