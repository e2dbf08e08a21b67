#pragma once

#include "Base/TaskScope.h"
#include "Cavuno/Viewer/ClientEnvironment.h"
#include "Cavuno/Viewer/HostUpdate.h"
#include "Cavuno/Viewer/PairedHostList.h"
#include "Cavuno/Viewer/WallpaperCache.h"
#include "GlissarkNet/SecretKeyStore.h"

namespace Cavuno {

/// Makes every change to the paired computers: in the list, in its keychain item and in the wallpaper cache.
/// A change for a computer that is not listed does nothing. The list is read on the keyring's thread, and a change made
/// before it is read is made once it is, in the order made. The viewer's model owns it; main thread only.
class PairedHostKeeper {
public:
    /// `onUnsaved` gets a text for the user when a change that they made is in memory only, and nothing once the list
    /// has been saved.
    PairedHostKeeper(const ClientEnvironment& environment, std::function<void(std::optional<std::string>)> onUnsaved);

    [[nodiscard]] const PairedHostList& list() const { return list_; }
    /// Does `work` now if the stored list has been read or found unreadable, and otherwise once it is, in order.
    void whenRead(std::function<void()> work);

    /// Throws `HostPin::Violation` when the computer is listed under another key; if it waits for the list to be read,
    /// that is only logged.
    void storePairedHost(const WimbraKit::HostPin& pin, std::string name, std::string ticket);
    void rename(const Base::UUID& id, std::string_view name);
    void setRemoteAccess(bool isOn, const Base::UUID& id);
    void unpair(Base::UUID id);
    /// While the stored list cannot be read: stores the list anew, with the computers paired meanwhile and the one
    /// stored kept aside in the keyring, or merely reads it again if it can be read now. On failure `failed` hears why,
    /// and nothing that was stored has changed.
    void startAnew(std::function<void(const std::string& why)> failed);

    void applyHostUpdate(const HostUpdate& update, const Base::UUID& id);
    /// Keeps the ticket by which the computer was last reached, so that a dial with no word of it from the browse
    /// finds it where it listens now rather than where it listened when it paired.
    void renewTicket(const WimbraKit::HostPin& pin, std::string ticket);

private:
    enum class Author { user, host };

    void read();
    /// Whether `work` has to wait for the stored list to be read, and so was put off until then.
    bool isPutOff(std::function<void()> work);
    void change(const Base::UUID& id, Author author, const std::function<void(WimbraKit::PairedHost&)>& edit);
    /// On the keyring's thread; what the user is told of it comes after, on the main thread.
    void savePairedHosts(Author author);
    void saved(Author author, const std::optional<std::string>& failure);
    void loadThumbnail(const Base::UUID& id);

    const ClientEnvironment& environment_;
    const std::function<void(std::optional<std::string>)> onUnsaved_;
    GlissarkNet::SecretKeyStore::Item storage_;
    PairedHostList list_;
    WallpaperCache wallpapers_;
    /// Empty once the stored list has been read.
    std::optional<std::vector<std::function<void()>>> afterRead_{std::in_place};
    Base::TaskScope saving_;
};

} // namespace Cavuno
