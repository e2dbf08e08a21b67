#pragma once

#include "Base/Bytes.h"
#include "Base/Clock.h"
#include "Base/UUID.h"

#include <nlohmann/json.hpp>

// The conventions of stored records. Slow to compile: include it in source files only.
namespace Base {

using Json = nlohmann::json;

/// Throws when the bytes are not JSON.
[[nodiscard]] Json parseJson(ByteView bytes);
/// Compact, with sorted keys. Ill-formed UTF-8 is replaced, not refused.
[[nodiscard]] Bytes encodeJson(const Json& json);

/// An absent value is left out.
template <typename T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) {
        object[key] = *value;
    }
}

/// A missing or null key is absent; a value of another type throws.
template <typename T>
[[nodiscard]] std::optional<T> getOptional(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? std::nullopt : std::optional(found->template get<T>());
}

void to_json(Json& json, const UUID& uuid);
void from_json(const Json& json, UUID& uuid);

} // namespace Base

template <>
struct nlohmann::adl_serializer<Base::Date> {
    static void to_json(Base::Json& json, Base::Date date) { json = Base::secondsSince2001(date); }
    static void from_json(const Base::Json& json, Base::Date& date) {
        date = Base::dateFromSecondsSince2001(json.get<double>());
    }
};
