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

bool isKeyringMissing(const std::exception& failure) {
    using StoreError = GlissarkNet::SecretKeyStore::StoreError;
    const auto* stored = dynamic_cast<const StoreError*>(&failure);
    return stored &&
           (stored->kind == StoreError::Kind::missingEntitlement || stored->kind == StoreError::Kind::noMessageBus);
}

} // namespace

std::shared_ptr<WimbraKit::SecureStorage> TrustListRepair::storedList() const {
    return std::make_shared<KeychainItem>(services_.secrets, std::string(Base::hostSubsystem),
                                          std::string(listAccount));
}

void TrustListRepair::cannotRead(const std::exception& failure) {
    meanwhile_ = std::make_shared<WimbraKit::MemoryStorage>();
    state_.approvedDevices = ApprovedDevices(meanwhile_);
    unreadable(failure);
    sessionLogger.error("The list of approved devices cannot be read: {}", failure.what());
}

void TrustListRepair::readAgain() {
    if (!*state_.unreadableTrustList) {
        return;
    }
    try {
        ApprovedDevices stored(storedList());
        for (const WimbraKit::ApprovedDevice& device : state_.approvedDevices->devices()) {
            stored.approve(device);
        }
        state_.approvedDevices = std::move(stored);
        readable();
    } catch (const std::exception& failure) {
        unreadable(failure);
        throw std::runtime_error(**state_.unreadableTrustList);
    }
}

void TrustListRepair::keyringAnswered() {
    if (!*state_.unreadableTrustList) {
        return;
    }
    try {
        readAgain();
        sessionLogger.notice("The list of approved devices is read again");
    } catch (const std::exception& failure) {
        sessionLogger.error("The list of approved devices still cannot be read: {}", failure.what());
    }
}

void TrustListRepair::startAnew() {
    if (!*state_.unreadableTrustList) {
        return;
    }
    // The list may have come back, and then there is nothing to replace.
    try {
        readAgain();
        return;
    } catch (const std::exception&) {
        // It is still unreadable.
    }
    const std::shared_ptr<WimbraKit::SecureStorage> list = storedList();
    // What cannot be read cannot be kept aside either: then it stays where it is.
    if (const std::optional<Base::Bytes> unreadable = list->read()) {
        const std::string aside =
            std::string(listAccount) + Base::formatUTC(services_.executor.date(), ".unreadable-%Y%m%d-%H%M%S");
        KeychainItem(services_.secrets, std::string(Base::hostSubsystem), aside).write(*unreadable);
        sessionLogger.notice("The unreadable list of approved devices is kept as {}", aside);
    }
    list->write(meanwhile_->data.value_or(Base::toBytes("[]")));
    state_.approvedDevices = ApprovedDevices(list);
    readable();
}

void TrustListRepair::unreadable(const std::exception& failure) {
    state_.unreadableTrustList = reasonFor(failure);
    state_.trustListAwaitsKeyring = isKeyringMissing(failure);
}

void TrustListRepair::readable() {
    state_.unreadableTrustList = std::nullopt;
    state_.trustListAwaitsKeyring = false;
}

} // namespace Cavuno
