/*
 * Converts the list of paired hosts to JSON bytes and back. Encoding builds objects with a fixed
 * key order and leaves out optional values that are unset. Decoding checks each field on the way
 * in, and an exception from one record ends the whole call, so no partial list is returned. A key
 * added on one side needs its counterpart on the other.
 */
#include "Base/Json.h"
#include "WimbraKit/Pairing/PairedHost.h"

namespace WimbraKit {
namespace {

/// The stored form fixes the order of the keys.
using OrderedJson = nlohmann::ordered_json;

template <typename T>
void put(OrderedJson& object, const char* key, const std::optional<T>& value) {
    // An unset value leaves no key at all, rather than a null.
    if (value) {
        object[key] = *value;
    }
}

OrderedJson encoded(const CachedDisplay& display) {
    // As each inner list is a pair that starts with a string, the library builds an object and not
    // an array.
    OrderedJson object{{"id", display.id},
                       {"name", display.name},
                       {"pixelWidth", display.pixelWidth},
                       {"pixelHeight", display.pixelHeight}};
    put(object, "isMain", display.isMain);
    return object;
}

OrderedJson encoded(const PairedHost& host) {
    OrderedJson object{{"id", host.id.text()},
                       {"name", host.name},
                       {"nodeID", host.nodeID},
                       {"ticket", host.ticket},
                       {"remoteAccess", host.remoteAccess}};
    put(object, "modelIdentifier", host.modelIdentifier);
    put(object, "modelName", host.modelName);
    put(object, "osVersion", host.osVersion);
    put(object, "os", host.os);
    if (host.displays) {
        // An empty list is written as [] and so stays distinct from displays that were never set.
        // The reference holds only while no further key is added to the object, since that may
        // move its members.
        OrderedJson& displays = object["displays"] = OrderedJson::array();
        for (const CachedDisplay& display : *host.displays) {
            displays.push_back(encoded(display));
        }
    }
    if (host.lastConnected) {
        object["lastConnected"] = Base::secondsSince2001(*host.lastConnected);
    }
    put(object, "alias", host.alias);
    return object;
}

/// The library would cut a fraction off and wrap what does not fit.
std::uint32_t wholeNumber(const Base::Json& json, std::uint32_t largest = UINT32_MAX) {
    // Refuses -1, 2.5 and, with the default limit, 4294967296. The value is compared at 64 bits,
    // before it is narrowed.
    if (!json.is_number_unsigned() || json.get<std::uint64_t>() > largest) {
        throw std::runtime_error("a number is out of range");
    }
    return json.get<std::uint32_t>();
}

template <typename T>
std::vector<T> decodedArray(const Base::Json& json, T (*decode)(const Base::Json&)) {
    std::vector<T> values;
    // Throws when the value is not an array, so a lone object is not taken for a list of one.
    for (const Base::Json& element : json.get_ref<const Base::Json::array_t&>()) {
        values.push_back(decode(element));
    }
    return values;
}

CachedDisplay decodedDisplay(const Base::Json& object) {
    return {
        .id = wholeNumber(object.at("id")),
        .name = object.at("name").get<std::string>(),
        .pixelWidth = wholeNumber(object.at("pixelWidth")),
        .pixelHeight = wholeNumber(object.at("pixelHeight")),
        .isMain = Base::getOptional<bool>(object, "isMain"),
    };
}

PairedHost decodedHost(const Base::Json& object) {
    // The required keys are read with `at`, which throws when one is missing. `os` and `displays`
    // stay unset here and are filled in below.
    PairedHost host{
        .id = object.at("id").get<Base::UUID>(),
        .name = object.at("name").get<std::string>(),
        .nodeID = object.at("nodeID").get<std::string>(),
        .ticket = object.at("ticket").get<std::string>(),
        .remoteAccess = object.at("remoteAccess").get<bool>(),
        .modelIdentifier = Base::getOptional<std::string>(object, "modelIdentifier"),
        .modelName = Base::getOptional<std::string>(object, "modelName"),
        .osVersion = Base::getOptional<std::string>(object, "osVersion"),
        .lastConnected = Base::getOptional<Base::Date>(object, "lastConnected"),
        .alias = Base::getOptional<std::string>(object, "alias"),
    };
    // A missing key and an explicit null both leave the field unset.
    if (const Base::Json os = object.value("os", Base::Json()); !os.is_null()) {
        // The limit is the value of `HostOS::windows`, so an enumerator placed after it would be
        // refused until the limit is raised.
        host.os = static_cast<HostOS>(wholeNumber(os, static_cast<std::uint32_t>(HostOS::windows)));
    }
    if (const Base::Json displays = object.value("displays", Base::Json()); !displays.is_null()) {
        host.displays = decodedArray(displays, decodedDisplay);
    }
    return host;
}

} // namespace

Base::Bytes encodePairedHosts(std::span<const PairedHost> hosts) {
    OrderedJson array = OrderedJson::array();
    for (const PairedHost& host : hosts) {
        array.push_back(encoded(host));
    }
    // The indent of -1 gives the compact form. Invalid UTF-8 in a string, such as a host's name,
    // is replaced instead of making `dump` throw, so one bad name cannot block the whole list.
    return Base::toBytes(array.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

std::vector<PairedHost> decodePairedHosts(Base::ByteView bytes) {
    // The outer array goes through the same helper as the displays, so an empty array gives an
    // empty list.
    return decodedArray(Base::parseJson(bytes), decodedHost);
}

} // namespace WimbraKit
