#include "Platform/Linux/Files/FileUserDefaults.h"

#include "Base/Function.h"
#include "Base/Json.h"
#include "Base/Log.h"

namespace Platform {
namespace {

using Base::Json;

constexpr Base::Logger logger{Base::hostSubsystem, "defaults"};

/// The types that JSON cannot tell apart are wrapped in an object that names them.
Json toJson(const UserDefaults::Value& value) {
    return std::visit(Base::Overloaded{
                          [](const Base::Bytes& bytes) { return Json{{"data", Base::toBase64(bytes)}}; },
                          [](const Base::Date& date) { return Json{{"date", date}}; },
                          [](const UserDefaults::Counts& counts) { return Json{{"counts", counts}}; },
                          [](const auto& plain) { return Json(plain); },
                      },
                      value);
}

UserDefaults::Value fromJson(const Json& json) {
    switch (json.type()) {
    case Json::value_t::boolean: return json.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return json.get<std::int64_t>();
    case Json::value_t::number_float: return json.get<double>();
    case Json::value_t::null: return std::numeric_limits<double>::quiet_NaN(); // How a non-finite number is written.
    case Json::value_t::string: return json.get<std::string>();
    case Json::value_t::array: return json.get<std::vector<std::string>>();
    default: break;
    }
    if (json.contains("counts")) {
        return json.at("counts").get<UserDefaults::Counts>();
    }
    if (json.contains("date")) {
        return json.at("date").get<Base::Date>();
    }
    return Base::fromBase64(json.at("data").get<std::string>()).value();
}

} // namespace

FileUserDefaults::FileUserDefaults(const Folders& folders) : file_(folders.configuration / "cavuno" / "defaults.json") {
    try {
        load();
    } catch (const std::exception& failure) {
        values_.clear();
        const Base::Path aside = file_.string() + Base::formatUTC(Base::WallClock::now(), ".damaged-%Y%m%d-%H%M%S");
        std::error_code error;
        std::filesystem::rename(file_, aside, error);
        mayWrite_ = !error;
        logger.error("The settings cannot be read ({}); {}", failure.what(),
                     mayWrite_ ? "the file is kept as " + aside.string() : "changes will not be saved");
    }
}

std::optional<UserDefaults::Value> FileUserDefaults::value(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    return found == values_.end() ? std::nullopt : std::optional(found->second);
}

void FileUserDefaults::set(std::string_view key, Value value) {
    const std::lock_guard lock(mutex_);
    const auto [entry, isNew] = values_.try_emplace(std::string(key), value);
    if (isNew || entry->second != value) {
        entry->second = std::move(value);
        save();
    }
}

void FileUserDefaults::remove(std::string_view key) {
    const std::lock_guard lock(mutex_);
    if (values_.erase(std::string(key)) > 0) {
        save();
    }
}

void FileUserDefaults::load() {
    if (const std::optional<Base::Bytes> content = Base::readFile(file_)) {
        for (const auto& [key, value] : Base::parseJson(*content).get<Json::object_t>()) {
            values_.emplace(key, fromJson(value));
        }
    }
}

void FileUserDefaults::save() const {
    if (!mayWrite_) {
        return;
    }
    Json object = Json::object();
    for (const auto& [key, value] : values_) {
        object[key] = toJson(value);
    }
    try {
        Base::writeFileAtomically(file_, Base::asBytes(object.dump(2, ' ', false, Json::error_handler_t::replace)));
    } catch (const std::exception& failure) {
        logger.error("Saving the settings failed: {}", failure.what());
    }
}

} // namespace Platform
