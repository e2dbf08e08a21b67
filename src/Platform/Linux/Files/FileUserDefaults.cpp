#include "Platform/Linux/Files/FileUserDefaults.h"

#include "Base/Function.h"
#include "Base/Json.h"
#include "Base/Log.h"
#include "Base/Text.h"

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

/// Just past the closing quote of the text that opens at `start`.
std::optional<std::size_t> endOfText(std::string_view line, std::size_t start) {
    for (std::size_t at = start + 1; at < line.size(); ++at) {
        if (line[at] == '\\') {
            ++at;
        } else if (line[at] == '"') {
            return at + 1;
        }
    }
    return std::nullopt;
}

/// Just past the value of the member whose name opens at `start`, if that value is a text, a number or a truth value.
std::optional<std::size_t> endOfPlainMember(std::string_view line, std::size_t start) {
    const std::optional<std::size_t> name = endOfText(line, start);
    std::size_t at = name ? line.find_first_not_of(" \t", *name) : std::string_view::npos;
    if (at == std::string_view::npos || line[at] != ':') {
        return std::nullopt;
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    if (line[at] == '"') {
        return endOfText(line, at);
    }
    return std::min(line.find_first_not_of("+-.0123456789Eaeflnrstu", at), line.size());
}

/// The members with plain values that stand whole on a damaged line, wherever they stand on it: garbage before a
/// member, or after it, must not cost it, least of all the device's identity, without which every device pairs again.
/// A value that opens an object or a list goes on over lines that damage may have cut from it, so it is not taken.
std::vector<std::pair<std::string, Json>> membersWithinLine(std::string_view line) {
    std::vector<std::pair<std::string, Json>> members;
    for (std::size_t start = line.find('"'); start != std::string_view::npos;) {
        const std::optional<std::size_t> end = endOfPlainMember(line, start);
        const Json parsed =
            end ? Json::parse("{" + std::string(line.substr(start, *end - start)) + "}", nullptr, false) : Json();
        if (parsed.is_object() && parsed.size() == 1 && parsed.begin()->is_primitive()) {
            members.emplace_back(parsed.begin().key(), parsed.begin().value());
            start = line.find('"', *end);
        } else {
            start = line.find('"', start + 1);
        }
    }
    return members;
}

/// The file is written with one top-level member a line, a nested value over the lines after it, indented further. Each
/// member that parses whole on its own, in the order of the file: what damage leaves of it. A parse of the whole can
/// take lines after a damaged value as part of it, and so cannot tell which members stand whole.
std::vector<std::pair<std::string, Json>> membersOnTheirOwn(std::string_view text) {
    const auto nextLine = [text](std::size_t line) {
        const std::size_t end = text.find('\n', line);
        return end == std::string_view::npos ? text.size() : end + 1;
    };
    const auto beginsMember = [text](std::size_t line) { return text.substr(line).starts_with("  \""); };
    std::vector<std::pair<std::string, Json>> members;
    const auto salvage = [&](std::size_t line) {
        std::ranges::move(membersWithinLine(text.substr(line, nextLine(line) - line)), std::back_inserter(members));
    };
    for (std::size_t line = 0; line < text.size();) {
        if (!beginsMember(line)) {
            salvage(line);
            line = nextLine(line);
            continue;
        }
        std::size_t end = nextLine(line);
        while (end < text.size() && text[end] == ' ' && !beginsMember(end)) {
            end = nextLine(end);
        }
        std::string member(text.substr(line, end - line));
        member.erase(member.find_last_not_of(" \t\r\n") + 1);
        if (member.ends_with(',')) {
            member.pop_back();
        }
        const Json parsed = Json::parse("{" + member + "}", nullptr, false);
        if (parsed.is_object()) {
            for (const auto& [name, value] : parsed.items()) {
                members.emplace_back(name, value);
            }
        } else {
            salvage(line);
        }
        line = end;
    }
    return members;
}

} // namespace

FileUserDefaults::FileUserDefaults(const Folders& folders) : file_(folders.configuration / "cavuno" / "defaults.json") {
    std::optional<std::string> damage;
    try {
        damage = load();
    } catch (const std::exception& failure) {
        damage = failure.what();
    }
    if (damage) {
        setAside(std::move(*damage));
    }
}

std::optional<UserDefaults::Value> FileUserDefaults::value(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    return found == values_.end() ? std::nullopt : std::optional(found->second);
}

void FileUserDefaults::store(std::string_view key, Value value) {
    const std::lock_guard lock(mutex_);
    if (const auto found = values_.find(key); found != values_.end() && found->second == value) {
        return;
    }
    Values changed = values_;
    changed.insert_or_assign(std::string(key), std::move(value));
    save(changed);
    values_ = std::move(changed);
}

void FileUserDefaults::remove(std::string_view key) {
    const std::lock_guard lock(mutex_);
    if (!values_.contains(key)) {
        return;
    }
    Values changed = values_;
    changed.erase(changed.find(key));
    try {
        save(changed);
        values_ = std::move(changed);
    } catch (const std::exception&) {
        // Logged; the key stays, as it does on disk.
    }
}

std::optional<std::string> FileUserDefaults::load() {
    const std::optional<Base::Bytes> content = Base::readFile(file_);
    if (!content) {
        return std::nullopt;
    }
    std::vector<std::string> unreadable;
    const auto keep = [&](const std::string& name, const Json& json) {
        try {
            values_.insert_or_assign(name, fromJson(json));
        } catch (const std::exception&) {
            unreadable.push_back(name);
        }
    };
    // Each value is taken as soon as it has been parsed, so that what stands before damage is kept.
    bool isObject = false;
    std::string name;
    const auto take = [&](int depth, Json::parse_event_t event, Json& parsed) {
        using enum Json::parse_event_t;
        isObject = isObject || (depth == 0 && event == object_start);
        if (depth != 1 || !isObject) {
            return true;
        }
        if (event == key) {
            name = parsed.get<std::string>();
        } else if (event == value || event == object_end || event == array_end) {
            keep(name, parsed);
            return false; // Taken: the document need not keep it.
        }
        return true;
    };
    const std::string_view text = Base::asText(*content);
    const bool isComplete = !Json::parse(text, take, false).is_discarded();
    if (!isComplete) {
        // What the parse did not reach, or took for part of a damaged value, is found again member by member.
        for (const auto& [salvaged, json] : membersOnTheirOwn(text)) {
            keep(salvaged, json);
        }
    }
    if (!isObject && values_.empty()) {
        return "it holds no settings";
    }
    if (!isComplete) {
        return "it is cut short or damaged";
    }
    if (!unreadable.empty()) {
        return "some of its values are of an unknown kind (" + Base::joined(unreadable, ", ") + ")";
    }
    return std::nullopt;
}

void FileUserDefaults::setAside(std::string reason) {
    const std::string named = file_.string() + Base::formatUTC(Base::WallClock::now(), ".damaged-%Y%m%d-%H%M%S");
    Base::Path aside = named;
    std::error_code error;
    // A name that is taken holds the damage of an earlier start in the same second, which is kept too.
    for (int copy = 2; !std::filesystem::copy_file(file_, aside, error) && error == std::errc::file_exists; ++copy) {
        aside = named + "-" + std::to_string(copy);
    }
    if (error) {
        std::error_code ignored; // A copy cut short by a full disk would only puzzle the user.
        std::filesystem::remove(aside, ignored);
    }
    mayWrite_ = !error;
    damage_ = Damage{.reason = reason, .keptAs = mayWrite_ ? std::optional(aside) : std::nullopt};
    logger.error("Some settings cannot be read ({}); {}", reason,
                 mayWrite_ ? "the file was kept as " + aside.string()
                           : "copying the file aside failed (" + error.message() + "), so no change will be saved");
    if (mayWrite_) {
        try {
            save(values_);
        } catch (const std::exception&) {
            // Logged. The damaged file is still in its place, and the next start reads it again.
        }
    }
}

void FileUserDefaults::save(const Values& values) const {
    if (!mayWrite_) {
        throw std::runtime_error("The settings file is damaged, and could not be kept aside to be replaced.");
    }
    Json object = Json::object();
    for (const auto& [key, value] : values) {
        object[key] = toJson(value);
    }
    try {
        Base::writeFileAtomically(file_, Base::asBytes(object.dump(2, ' ', false, Json::error_handler_t::replace)));
    } catch (const std::system_error& failure) {
        logger.error("Saving the settings failed: {}", failure.what());
        throw std::runtime_error(failure.code().message()); // Without the path, which the user need not read.
    }
}

} // namespace Platform
