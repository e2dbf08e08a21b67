/*
 * Keeps the list of approved devices usable while the keyring is slow, locked or holds a damaged
 * list. There are two copies: state_.approvedDevices for the rest of the host, and stored_, which
 * jobs on the keyring's thread work on. onKeyring posts such a job, and a task then takes its
 * result over into the state. Until the stored list has been read, both copies lie over
 * meanwhile_, a storage in memory; readAgain and startAnew move them to the keyring. Devices whose
 * removal is still under way are in forgotten_ and are held back from the state.
 */
#include "Cavuno/Host/TrustListRepair.h"

#include "Base/Json.h"
#include "Base/Strings.h"
#include "Cavuno/Host/HostLog.h"
#include "GlissarkNet/SecretKeyStore.h"

namespace Cavuno {
namespace {

using KeychainItem = GlissarkNet::SecretKeyStore::Item;
using WimbraKit::ApprovedDevices;

constexpr std::string_view listAccount = "approvedDevices.v2";

/// The keyring's own errors say what to do; the parser's would only puzzle.
std::string reasonFor(const std::exception& failure) {
    return dynamic_cast<const Base::Json::exception*>(&failure) ? Base::localized("it is damaged") : failure.what();
}

/// The list read from `storage`, with the devices approved meanwhile approved there too, and those forgotten meanwhile
/// gone from it: a device of the stored list may have paired again and been forgotten while the list was unreadable.
ApprovedDevices readWith(const std::shared_ptr<WimbraKit::SecureStorage>& storage, const ApprovedDevices& meanwhile,
                         std::set<std::string>& forgottenMeanwhile) {
    // Built apart from the caller's list, which stays as it was if anything here throws. With A
    // and B stored, C approved meanwhile and B forgotten meanwhile, the result is A and C.
    ApprovedDevices read(storage);
    for (const WimbraKit::ApprovedDevice& device : meanwhile.devices()) {
        read.approve(device);
    }
    for (const std::string& nodeID : forgottenMeanwhile) {
        if (read.contains(nodeID)) {
            if (const std::optional<std::runtime_error> failure = read.forget(nodeID)) {
                throw *failure;
            }
        }
    }
    // Reached only when every removal worked, so a failed attempt leaves the names for the next
    // one.
    forgottenMeanwhile.clear();
    return read;
}

} // namespace

std::shared_ptr<WimbraKit::SecureStorage> TrustListRepair::storedList() const {
    return std::make_shared<KeychainItem>(services_.secrets, std::string(Base::hostSubsystem),
                                          std::string(listAccount));
}

void TrustListRepair::readAtStart(std::function<void()> first, std::function<void(bool isRead)> done) {
    meanwhile_ = std::make_shared<WimbraKit::MemoryStorage>();
    state_.approvedDevices = ApprovedDevices(meanwhile_);
    // The changes made while it is read are made after it on the keyring's thread, on the list that it read.
    stored_ = std::make_shared<ApprovedDevices>(*state_.approvedDevices);
    const Base::Future<ApprovedDevices> read;
    // `first` runs before the read is posted, so whatever it posts to the keyring comes ahead of
    // the read.
    tasks_.post([this, read, first = std::move(first)] {
        first();
        services_.keyring.post([read, stored = stored_, storage = storedList()] {
            try {
                *stored = ApprovedDevices(storage);
                read.resolve(*stored);
            } catch (const std::exception&) {
                // Left empty in memory, where the devices approved meanwhile are kept.
                read.reject(std::current_exception());
            }
        });
    });
    tasks_.spawn([this, read, done = std::move(done)]() -> Base::Task<> {
        bool isRead = false;
        try {
            state_.approvedDevices = co_await read.take();
            isRead = true;
        } catch (const std::exception& failure) {
            unreadable(failure);
            sessionLogger.error("The list of approved devices cannot be read: {}", failure.what());
        }
        // If something was changed, the jobs already posted hold this very object, and it may be
        // ahead of the state; a fresh copy would lose their changes.
        if (!std::exchange(isChangedWhileRead_, false)) {
            // As before any change: the first is made on the list in memory then.
            stored_ = nullptr;
        }
        // Set before keyringAnswered is called below, which would otherwise only note the answer
        // once more.
        isRead_ = true;
        read_.resolve();
        done(isRead);
        // The keyring has given the node's key meanwhile, so it answers, and the failure may have been a passing one.
        if (std::exchange(isKeyringAnsweredWhileRead_, false) && !isRead) {
            keyringAnswered();
        }
    });
}

// Also returns when the read failed; it says that the attempt is over, not that the list is there.
Base::Task<> TrustListRepair::hasRead() const {
    co_await read_.value();
}

// Runs `work` on the keyring's thread with the stored list and the names forgotten meanwhile. Its
// result, or what it throws, comes out of the returned future. Both objects are touched only by
// jobs on that thread once posted, which is why they need no lock here.
template <typename Work>
auto TrustListRepair::onKeyring(Work work) {
    using Result = std::invoke_result_t<Work&, ApprovedDevices&, std::set<std::string>&>;
    // Tells readAtStart to keep stored_ when the read is done.
    if (!read_.isSettled()) {
        isChangedWhileRead_ = true;
    }
    if (!stored_) {
        // From now on only the keyring's thread touches it.
        stored_ = std::make_shared<ApprovedDevices>(*state_.approvedDevices);
    }
    const Base::Future<Result> result;
    services_.keyring.post(
        [result, stored = stored_, forgotten = forgottenMeanwhile_, work = std::move(work)]() mutable {
            try {
                result.resolve(work(*stored, *forgotten));
            } catch (const std::exception&) {
                result.reject(std::current_exception());
            }
        });
    return result;
}

Base::Task<> TrustListRepair::change(std::function<void(ApprovedDevices&)> edit) {
    // The edit works on a copy, which replaces the stored list only if the edit did not throw.
    const auto changed = onKeyring([edit = std::move(edit)](ApprovedDevices& stored, std::set<std::string>& forgotten) {
        ApprovedDevices copy = stored;
        edit(copy);
        stored = copy;
        std::erase_if(forgotten, [&](const std::string& nodeID) { return copy.contains(nodeID); }); // Paired again.
        return copy;
    });
    // Taken also when the caller stops waiting, since the keyring has it.
    const Base::Future<> taken;
    tasks_.spawn([this, changed, taken]() -> Base::Task<> {
        try {
            state_.approvedDevices = withoutForgotten(co_await changed.take());
            taken.resolve();
        } catch (const std::exception&) {
            taken.reject(std::current_exception());
        }
    });
    co_await taken.value();
}

void TrustListRepair::forget(const std::string& nodeID, Failed failed) {
    // Hides the device from the state at once, before the keyring has done its part. Results of
    // other jobs that arrive in between pass through withoutForgotten and cannot bring it back.
    forgotten_.insert(nodeID);
    state_.approvedDevices = withoutForgotten(*state_.approvedDevices);
    const auto stored =
        onKeyring([nodeID, meanwhile = meanwhile_](ApprovedDevices& stored, std::set<std::string>& forgotten) {
            // The list still lies in memory, so the keyring's own list may hold this device. The
            // name is kept for readWith, which removes it there.
            if (meanwhile && stored.storage() == meanwhile) {
                forgotten.insert(nodeID);
            }
            // A failure is returned and not thrown, so that the list travels back along with it.
            std::optional<std::runtime_error> failure = stored.forget(nodeID);
            return std::pair(stored, std::move(failure));
        });
    tasks_.spawn([this, nodeID, stored, failed = std::move(failed)]() -> Base::Task<> {
        const auto [list, failure] = co_await stored.take();
        forgotten_.erase(forgotten_.find(nodeID));
        // From here the state follows the keyring's list again: if the removal failed and the
        // device is still in that list, it shows up again.
        state_.approvedDevices = withoutForgotten(list);
        if (failure && failed) {
            failed(failure->what());
        }
    });
}

void TrustListRepair::readAgain(Failed failed) {
    readAgain(std::move(failed), true);
}

void TrustListRepair::readAgain(Failed failed, bool asksToUnlock) {
    if (!*state_.unreadableTrustList) {
        return;
    }
    const auto read = onKeyring([storage = storedList(), meanwhile = meanwhile_,
                                 asksToUnlock](ApprovedDevices& stored, std::set<std::string>& forgotten) {
        // An earlier call may have read it.
        if (stored.storage() == meanwhile) {
            // Without leave to ask for unlocking, a locked keyring is left alone. The empty result
            // leaves the state as it was and does not count as a failure.
            if (!asksToUnlock && storage->isLocked()) {
                return std::optional<ApprovedDevices>();
            }
            stored = readWith(storage, stored, forgotten);
        }
        return std::optional(stored);
    });
    tasks_.spawn([this, read, failed = std::move(failed)]() -> Base::Task<> {
        try {
            const std::optional<ApprovedDevices> list = co_await read.take();
            if (!list) {
                sessionLogger.notice("The keyring is locked, so the list of approved devices is not read again");
                co_return;
            }
            state_.approvedDevices = withoutForgotten(*list);
            // Checked again because two calls may have been posted before the first was done; the
            // second then finds the list readable and logs nothing.
            if (*state_.unreadableTrustList) {
                sessionLogger.notice("The list of approved devices is read again");
            }
            readable();
        } catch (const std::exception& failure) {
            // Comes first, since `failed` is given the reason from the state.
            unreadable(failure);
            if (failed) {
                failed(**state_.unreadableTrustList);
            }
        }
    });
}

// While the first read is still running this only leaves a note, and readAtStart calls again if
// that read fails. Later calls never ask the user to unlock.
void TrustListRepair::keyringAnswered() {
    if (!isRead()) {
        isKeyringAnsweredWhileRead_ = true;
        return;
    }
    readAgain(
        [](const std::string& why) {
            sessionLogger.error("The list of approved devices still cannot be read: {}", why);
        },
        false);
}

// Replaces an unreadable list with the devices approved meanwhile, after a last attempt to read
// it. If a step fails, the state still says unreadable, so it can be tried again.
void TrustListRepair::startAnew(Failed failed) {
    if (!*state_.unreadableTrustList) {
        return;
    }
    // The time to the second is part of the name, so a copy set aside at another time is not
    // overwritten.
    const std::string aside =
        std::string(listAccount) + Base::formatUTC(services_.executor.date(), ".unreadable-%Y%m%d-%H%M%S");
    const auto started = onKeyring([&secrets = services_.secrets, storage = storedList(), meanwhile = meanwhile_,
                                    aside](ApprovedDevices& stored, std::set<std::string>& forgotten) {
        // An earlier job has already moved the list to the keyring, so its result is handed back
        // and nothing is replaced.
        if (stored.storage() != meanwhile) {
            return std::pair(stored, false);
        }
        // The list may have come back, and then there is nothing to replace.
        try {
            stored = readWith(storage, stored, forgotten);
            return std::pair(stored, false);
        } catch (const std::exception&) {
            // It is still unreadable.
        }
        // What cannot be read cannot be kept aside either: then it stays where it is.
        const std::optional<Base::Bytes> unreadable = storage->read();
        // The copy is written before the original is replaced; if writing it throws, the original
        // is still in place. If nothing was stored, there is nothing to keep.
        if (unreadable) {
            KeychainItem(secrets, std::string(Base::hostSubsystem), aside).write(*unreadable);
        }
        // Without any data in memory, an empty list is written.
        storage->write(meanwhile->data.value_or(Base::toBytes("[]")));
        // Read back from the keyring, so that later changes are stored there and no longer in
        // memory.
        stored = ApprovedDevices(storage);
        // The new list holds nothing from the old one, so no removal is left to make up for.
        forgotten.clear();
        return std::pair(stored, unreadable.has_value());
    });
    tasks_.spawn([this, started, aside, failed = std::move(failed)]() -> Base::Task<> {
        try {
            const auto [list, isKeptAside] = co_await started.take();
            if (isKeptAside) {
                sessionLogger.notice("The unreadable list of approved devices is kept as {}", aside);
            }
            state_.approvedDevices = withoutForgotten(list);
            readable();
        } catch (const std::exception& failure) {
            if (failed) {
                failed(failure.what());
            }
        }
    });
}

ApprovedDevices TrustListRepair::withoutForgotten(const ApprovedDevices& devices) const {
    if (forgotten_.empty()) {
        return devices;
    }
    // The removal is done over a storage in memory, so that nothing is written to the keyring from
    // here. With A, B and C in the list and B in forgotten_, the result is A and C, put back over
    // the storage that the list came with.
    ApprovedDevices inMemory = devices.over(std::make_shared<WimbraKit::MemoryStorage>());
    for (const std::string& nodeID : forgotten_) {
        (void)inMemory.forget(nodeID);
    }
    return inMemory.over(devices.storage());
}

void TrustListRepair::unreadable(const std::exception& failure) {
    state_.unreadableTrustList = reasonFor(failure);
    state_.trustListAwaitsKeyring = GlissarkNet::SecretKeyStore::StoreError::isKeyringMissing(failure);
}

// Both values are cleared together; readAgain and startAnew do nothing once the first is empty.
void TrustListRepair::readable() {
    state_.unreadableTrustList = std::nullopt;
    state_.trustListAwaitsKeyring = false;
}

} // namespace Cavuno
