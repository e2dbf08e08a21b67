/*
 * Registers a service with the daemon as an entry group and follows that group's state. `start`
 * makes the group and `publish` fills and commits it; success is reported only once the daemon
 * says that the group is established. A name conflict can show up while adding the service or
 * later as a state, and both lead through `rename` to another attempt. The handlers and `update`
 * share the name and the group, and so have to run on the connection's thread.
 */
#include "Platform/Linux/Network/AvahiPublisher.h"

#include "Base/Bytes.h"
#include "Base/Text.h"

#include <avahi-common/alternative.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

namespace Platform {
namespace {

using StringList = Base::CHandle<AvahiStringList, avahi_string_list_free>;

constexpr auto noFlags = AvahiPublishFlags{};
constexpr int maxLocalRenames = 100;

StringList stringList(const TXTRecord& txt) {
    AvahiStringList* list = nullptr;
    for (const auto& [key, value] : txt) {
        const std::string entry = key + "=" + value;
        // Passed with its size, so that a value may hold zero bytes.
        list = avahi_string_list_add_arbitrary(list, Base::asBytes(entry).data(), entry.size());
    }
    return StringList(list);
}

/// As many whole characters as one DNS label holds.
std::string asLabel(std::string_view name) {
    std::string label;
    for (const std::string_view character : Base::characters(name)) {
        // AVAHI_LABEL_MAX is 64 and counts the terminating zero, so 63 bytes fit. After 62 bytes,
        // a one-byte character is still taken but a two-byte one ends the label, rather than being
        // cut in half.
        if (label.size() + character.size() >= AVAHI_LABEL_MAX) {
            break;
        }
        label += character;
    }
    return label;
}

} // namespace

void AvahiPublisher::start(AvahiClient* client) {
    const char* hostName = avahi_client_get_host_name(client);
    // Each start goes back to the wanted name, so a rename does not outlast a restart of the
    // daemon.
    name_ = asLabel(service_.name.value_or(hostName ? hostName : ""));

    const auto onState = [](AvahiEntryGroup*, AvahiEntryGroupState state, void* self) {
        static_cast<AvahiPublisher*>(self)->follow(state);
    };
    group_.reset(avahi_entry_group_new(client, onState, this));
    if (group_) {
        publish();
    } else {
        reportError(avahi_client_errno(client));
    }
}

void AvahiPublisher::update(TXTRecord txt) {
    service_.txt = std::move(txt);
    // Without a group the new record just waits in `service_` for the next start. If the daemon
    // refuses the change, the whole service is registered again.
    if (group_ && avahi_entry_group_update_service_txt_strlst(group_.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                              noFlags, name_.c_str(), service_.type.c_str(), nullptr,
                                                              stringList(service_.txt).get()) != AVAHI_OK) {
        publish();
    }
}

void AvahiPublisher::follow(AvahiEntryGroupState state) {
    // Avahi can call back while `avahi_entry_group_new` is still running, before `group_` is set.
    if (!group_) {
        return;
    }
    switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED: report(std::nullopt); break;
    case AVAHI_ENTRY_GROUP_COLLISION:
        rename();
        publish();
        break;
    case AVAHI_ENTRY_GROUP_FAILURE: reportError(avahi_client_errno(avahi_entry_group_get_client(group_.get()))); break;
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING: break;
    }
}

void AvahiPublisher::publish() {
    // The group may still hold the entry under its old name, which has to go before the service is
    // added again.
    avahi_entry_group_reset(group_.get());
    int result = addService();
    // A conflict on this computer is known at once; one on the network comes later, as the group's state.
    for (int renames = 0; result == AVAHI_ERR_COLLISION && renames < maxLocalRenames; ++renames) {
        rename();
        result = addService();
    }
    if (result == AVAHI_OK) {
        result = avahi_entry_group_commit(group_.get());
    }
    // Also reached with a collision, once the renames are used up.
    if (result != AVAHI_OK) {
        reportError(result);
    }
}

int AvahiPublisher::addService() {
    return avahi_entry_group_add_service_strlst(group_.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, noFlags,
                                                name_.c_str(), service_.type.c_str(), nullptr, nullptr, service_.port,
                                                stringList(service_.txt).get());
}

void AvahiPublisher::rename() {
    // The conflict stays the reported status until the group is established under another name.
    reportError(AVAHI_ERR_COLLISION);
    if (const Base::CHandle<char, avahi_free> next(avahi_alternative_service_name(name_.c_str())); next) {
        name_ = next.get();
    }
}

} // namespace Platform
