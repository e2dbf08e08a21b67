/*
 * Holds the paired computers in memory and carries each change on to the keyring and the wallpaper
 * cache. Until the stored list has been read, public changes are queued in afterRead_ and then run
 * again in order. After that a change edits list_ on the main thread, encodes the whole list and
 * posts the write to the keyring's thread. A task in saving_ waits for the outcome and reports it
 * back on the main thread. Thumbnails are derived from the list and the cache, so they are loaded
 * again after changes that can affect them.
 */
#include "Cavuno/Viewer/PairedHostKeeper.h"

#include "Base/Future.h"
#include "Base/Strings.h"
#include "Base/Text.h"
#include "Cavuno/Viewer/ClientLog.h"

#include <algorithm>

namespace Cavuno {

using namespace WimbraKit;

namespace {

/// Several times the size that hosts send. A few kilobytes of JPEG can claim gigabytes of pixels.
constexpr int longestThumbnailSide = 2048;

/// A display list can be megabytes long, and all paired computers share one keychain item.
bool isWorthKeeping(const std::vector<DisplayInfo>& displays) {
    constexpr std::size_t mostDisplays = 64;
    constexpr std::size_t longestName = 1024;
    const auto isPlausible = [](const DisplayInfo& display) { return display.name.size() <= longestName; };
    // 64 displays are kept and 65 are not; one name over 1024 bytes rules out the whole list.
    return displays.size() <= mostDisplays && std::ranges::all_of(displays, isPlausible);
}

/// What became of a save.
struct SaveOutcome {
    bool isPutOff = false;
    std::optional<std::string> failure;
};

} // namespace

PairedHostKeeper::PairedHostKeeper(const ClientEnvironment& environment,
                                   std::function<void(std::optional<std::string>)> onUnsaved)
    : environment_(environment),
      onUnsaved_(std::move(onUnsaved)),
      storage_(environment.secrets, std::string(PairedHostList::service), std::string(PairedHostList::account)),
      list_(storage_, PairedHostList::Unread{}),
      wallpapers_(environment.folders),
      saving_(environment.executor) {
    // Comes after all members are set up, since it uses the storage, the list and the task scope.
    read();
}

void PairedHostKeeper::read() {
    // A keyring that is starting can keep the call waiting for seconds, and the windows are not to wait with it.
    const Base::Future<std::vector<PairedHost>> read;
    // The closure has its own copy of the storage item, so the keyring's thread does not reach
    // into this object, and the result goes back through the future alone.
    environment_.keyring.post([read, storage = storage_]() mutable {
        try {
            read.resolve(PairedHostList::read(storage));
        } catch (const std::exception&) {
            read.reject(std::current_exception());
        }
    });
    saving_.spawn([this, read]() -> Base::Task<> {
        std::vector<PairedHost> hosts;
        std::exception_ptr failure;
        try {
            hosts = co_await read.take();
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // The failure is thrown again inside take, so that the list itself records that it is
        // unreadable and whether the keyring was missing.
        list_.take([&] {
            if (failure) {
                std::rethrow_exception(failure);
            }
            return std::move(hosts);
        });
        if (list_.isUnreadable()) {
            onUnsaved_(Base::localized("Your paired computers couldn’t be read from the keyring, so they are left as "
                                       "they are. Computers that you pair now are kept only until Cavuno quits."));
        }
        for (const PairedHost& host : *list_.hosts) {
            loadThumbnail(host.id);
        }
        // Emptied before the work runs. Each piece of work calls its public method again, and
        // would only be put back in the queue if afterRead_ were still set.
        const auto putOff = std::exchange(afterRead_, std::nullopt);
        for (const std::function<void()>& work : *putOff) {
            work();
        }
    });
}

void PairedHostKeeper::whenRead(std::function<void()> work) {
    if (!isPutOff(work)) {
        work();
    }
}

// Callers pass a closure that calls the same method again with copies of its arguments, and return
// at once when this gives true. On false the closure is dropped and the caller goes on.
bool PairedHostKeeper::isPutOff(std::function<void()> work) {
    if (!afterRead_) {
        return false;
    }
    afterRead_->push_back(std::move(work));
    return true;
}

// The closure copies the name and ticket, because they are still needed here when nothing is put
// off.
void PairedHostKeeper::storePairedHost(const HostPin& pin, std::string name, std::string ticket) {
    if (isPutOff([this, pin, name, ticket] {
            // Put-off work has no caller left to catch the violation. If it escaped, the work
            // queued behind it would not run.
            try {
                storePairedHost(pin, name, ticket);
            } catch (const HostPin::Violation& violation) {
                browserLog.error("Not pairing: {}", violation.errorDescription());
            }
        })) {
        return;
    }
    const PairedHost paired{
        .id = pin.hostID,
        .name = std::move(name),
        .nodeID = pin.nodeID,
        .ticket = std::move(ticket),
        .remoteAccess = true,
    };
    // A violation thrown here goes to the caller before anything is saved.
    list_.hosts.update([&](std::vector<PairedHost>& hosts) { upsertPairedHost(hosts, paired); });
    savePairedHosts(Author::user);
}

void PairedHostKeeper::rename(const Base::UUID& id, std::string_view name) {
    // The name is copied into a string, since a view may not outlive the call.
    if (isPutOff([this, id, name = std::string(name)] { rename(id, name); })) {
        return;
    }
    const std::string alias(Base::trimmed(name));
    change(id, Author::user, [&](PairedHost& host) {
        // A blank name, or the computer's own, removes the alias: " Studio " for a computer named
        // "Studio" stores none.
        host.alias = alias.empty() || alias == host.name ? std::nullopt : std::optional(alias);
    });
}

void PairedHostKeeper::setRemoteAccess(bool isOn, const Base::UUID& id) {
    if (isPutOff([this, isOn, id] { setRemoteAccess(isOn, id); })) {
        return;
    }
    change(id, Author::user, [&](PairedHost& host) { host.remoteAccess = isOn; });
}

// The id is taken by value, since a reference into the listed host would dangle once that host is
// erased.
void PairedHostKeeper::unpair(Base::UUID id) {
    if (isPutOff([this, id] { unpair(id); })) {
        return;
    }
    list_.hosts.update([&](std::vector<PairedHost>& hosts) {
        std::erase_if(hosts, [&](const PairedHost& host) { return host.id == id; });
    });
    savePairedHosts(Author::user);
    wallpapers_.removeWallpapers(id);
    // The host is no longer listed, so this removes its thumbnail.
    loadThumbnail(id);
}

// Works in two steps: the keyring's thread merges the stored list with the computers known now and
// writes the result, then the main thread merges that with whatever changed in the meantime. The
// list counts as unreadable until the second step, so ordinary saves in between are refused and
// cannot overwrite the stored item.
void PairedHostKeeper::startAnew(std::function<void(const std::string& why)> failed) {
    if (isPutOff([this, failed] { startAnew(failed); })) {
        return;
    }
    if (!list_.isUnreadable()) {
        onUnsaved_(std::nullopt);
        return;
    }
    // The time in the name keeps lists set aside in different seconds apart.
    const std::string aside = std::string(PairedHostList::account) +
                              Base::formatUTC(environment_.executor.date(), ".unreadable-%Y%m%d-%H%M%S");
    const Base::Future<std::vector<PairedHost>> stored;
    environment_.keyring.post(
        [stored, storage = storage_, &secrets = environment_.secrets, aside, meanwhile = *list_.hosts]() mutable {
            try {
                // The item is read afresh, so a list that can be decoded by now is merged and
                // nothing is set aside. If setting it aside fails, the exception skips the write
                // below and the stored list stays as it was.
                const std::vector<PairedHost> merged =
                    PairedHostList::startedAnew(storage.read(), meanwhile, [&](Base::ByteView unreadable) {
                        GlissarkNet::SecretKeyStore::Item(secrets, std::string(PairedHostList::service), aside)
                            .write(unreadable);
                        browserLog.notice("The unreadable list of paired computers is kept as {}", aside);
                    });
                storage.write(encodePairedHosts(merged));
                stored.resolve(merged);
            } catch (const std::exception&) {
                stored.reject(std::current_exception());
            }
        });
    // This copy of the list equals the one given to the keyring's thread, since both are made in
    // the same call. It shows later which computers were removed while the write was under way.
    saving_.spawn([this, stored, failed = std::move(failed), meanwhile = *list_.hosts]() -> Base::Task<> {
        try {
            const std::vector<PairedHost> storedAnew = co_await stored.take();
            // Computers unpaired while it was stored stay unpaired, and those paired meanwhile are saved with it now.
            std::vector<PairedHost> kept = storedAnew;
            std::erase_if(kept, [&](const PairedHost& host) {
                const auto isHost = [&](const PairedHost& other) { return other.id == host.id; };
                // Only a computer that was in the copy and is gone from the list now was unpaired
                // meanwhile. One that came from the keyring alone was not in the copy, and is
                // kept.
                return std::ranges::any_of(meanwhile, isHost) && std::ranges::none_of(*list_.hosts, isHost);
            });
            const std::vector<PairedHost> merged =
                PairedHostList::startedAnew(encodePairedHosts(kept), *list_.hosts, {});
            // Has to come before the save below, which is refused while the list is marked
            // unreadable.
            list_.storedAnew(storedAnew);
            if (list_.hosts.set(merged)) {
                // Needed only when the merge differs from what has just been stored.
                savePairedHosts(Author::user);
            }
            for (const PairedHost& host : *list_.hosts) {
                loadThumbnail(host.id);
            }
            onUnsaved_(std::nullopt);
        } catch (const std::exception& failure) {
            if (failed) {
                failed(failure.what());
            }
        }
    });
}

void PairedHostKeeper::applyHostUpdate(const HostUpdate& update, const Base::UUID& id) {
    if (isPutOff([this, update, id] { applyHostUpdate(update, id); })) {
        return;
    }
    // Without this check, a wallpaper from a computer that is not listed would still go into the
    // cache.
    if (!list_.find(id)) {
        return;
    }
    if (const auto* list = std::get_if<Messages::DisplayList>(&update)) {
        change(id, Author::host, [&](PairedHost& host) {
            // A list that is too large leaves the displays remembered earlier in place, but the
            // connection still gets its date.
            if (isWorthKeeping(list->displays)) {
                std::ranges::transform(list->displays, std::back_inserter(host.displays.emplace()),
                                       CachedDisplay::from);
            }
            host.lastConnected = environment_.executor.date();
        });
    } else if (const auto* message = std::get_if<Messages::HostInfo>(&update)) {
        const HostInfo& info = message->info;
        change(id, Author::host, [&](PairedHost& host) {
            host.modelIdentifier = info.modelIdentifier;
            host.modelName = info.modelName;
            host.osVersion = osVersion(info);
            host.os = info.os;
        });
        if (!info.sharesWallpaper) {
            wallpapers_.removeWallpapers(id);
        }
    } else if (const auto& wallpaper = std::get<Messages::Wallpaper>(update);
               !wallpapers_.storeWallpaper(wallpaper.data, wallpaper.revision, id, wallpaper.displayID)) {
        // No wallpaper was stored, so the thumbnail stays as it is.
        return;
    }
    // A new display list can change which display is the main one, and with it the picture to
    // show.
    loadThumbnail(id);
}

void PairedHostKeeper::renewTicket(const HostPin& pin, std::string ticket) {
    if (isPutOff([this, pin, ticket] { renewTicket(pin, ticket); })) {
        return;
    }
    // The whole pin has to match, not just the host's id, so a ticket that comes with another key
    // does not replace the stored one.
    if (const auto stored = list_.find(pin.hostID); stored && stored->pin() == pin) {
        change(pin.hostID, Author::host, [&](PairedHost& host) { host.ticket = std::move(ticket); });
    }
}

void PairedHostKeeper::change(const Base::UUID& id, Author author, const std::function<void(PairedHost&)>& edit) {
    // The edit is made on a copy, so that set can compare it with the current list and tell
    // whether anything changed. What the user changes is saved even when nothing differs, so
    // repeating a change whose save failed tries the write again.
    std::vector<PairedHost> hosts = *list_.hosts;
    const auto host = std::ranges::find(hosts, id, &PairedHost::id);
    if (host == hosts.end()) {
        return;
    }
    edit(*host);
    // A host repeats itself at every connection, and a write to the keychain holds up the main thread.
    if (list_.hosts.set(std::move(hosts)) || author == Author::user) {
        savePairedHosts(author);
    }
}

void PairedHostKeeper::savePairedHosts(Author author) {
    Base::Bytes list;
    try {
        // Encoded here on the main thread, so the write holds the list as it is at this moment,
        // whatever changes follow. An unreadable list throws, and that is reported like a failed
        // write.
        list = list_.toSave();
    } catch (const std::exception& error) {
        saved(author, error.what());
        return;
    }
    // Posted now, so that the saves land in the order made, and a save is made also when the viewer quits meanwhile.
    const Base::Future<SaveOutcome> outcome;
    environment_.keyring.post([outcome, storage = storage_, author, list = std::move(list)]() mutable {
        try {
            // The host says this at every connection, where asking for the keyring's password would only get in the
            // way. It is saved with the next change once the keyring is unlocked.
            if (author == Author::host && storage.isLocked()) {
                // This is neither success nor failure: saved is not called, so a notice that the
                // user already sees about an unsaved change stays.
                outcome.resolve({.isPutOff = true});
                return;
            }
            storage.write(list);
            outcome.resolve({});
        } catch (const std::exception& error) {
            outcome.resolve({.failure = error.what()});
        }
    });
    saving_.spawn([this, author, outcome]() -> Base::Task<> {
        const SaveOutcome saved = co_await outcome.take();
        if (saved.isPutOff) {
            browserLog.notice("Not saving what a host said while the keyring is locked");
        } else {
            this->saved(author, saved.failure);
        }
    });
}

// Each save writes the whole list, so a success withdraws the notice for earlier failed changes
// too, whoever made this one. A failure is logged in either case, but only a change by the user is
// reported to them.
void PairedHostKeeper::saved(Author author, const std::optional<std::string>& failure) {
    if (!failure) {
        onUnsaved_(std::nullopt);
        return;
    }
    browserLog.error("Saving paired Macs failed: {}", *failure);
    if (author == Author::user) {
        onUnsaved_(Base::localized(
            "This change to your computers wasn’t saved, and will be undone when Cavuno quits. {}", *failure));
    }
}

// Each step needs the one before it: the host, its main display, the cached JPEG and the decoded
// picture. If one is missing, the old thumbnail is erased so that it does not outlast its source.
void PairedHostKeeper::loadThumbnail(const Base::UUID& id) {
    const auto host = list_.find(id);
    const auto display = host ? host->mainDisplay() : std::nullopt;
    const auto jpeg = display ? wallpapers_.loadWallpaper(id, display->id) : std::nullopt;
    auto thumbnail = jpeg ? environment_.imageCodec.decodeJPEG(*jpeg, longestThumbnailSide) : std::nullopt;
    list_.thumbnails.update([&](auto& thumbnails) {
        if (thumbnail) {
            thumbnails[id] = std::move(*thumbnail);
        } else {
            thumbnails.erase(id);
        }
    });
}

} // namespace Cavuno
