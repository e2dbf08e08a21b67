/*
 * Converts between JSON and bytes, and stores a UUID as its text.
 */
#include "Base/Json.h"

namespace Base {

Json parseJson(ByteView bytes) {
    return Json::parse(asText(bytes));
}

Bytes encodeJson(const Json& json) {
    // An indent of -1 keeps the output on one line; `false` leaves non-ASCII characters unescaped.
    return toBytes(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void to_json(Json& json, const UUID& uuid) {
    json = uuid.text();
}

void from_json(const Json& json, UUID& uuid) {
    const std::optional<UUID> parsed = UUID::parse(json.get<std::string>());
    if (!parsed) {
        throw std::invalid_argument("A stored identifier is not a UUID");
    }
    uuid = *parsed;
}

} // namespace Base
