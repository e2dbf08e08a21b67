/*
 * Moves the desktop to a requested input source and back, with one record in the user defaults as
 * its only memory. `select` takes that record, or starts one from the current source, lets
 * `InputSourceSwitch` plan the change, and stores the record before it enables or selects the new
 * source. `restore` undoes what the record describes and then deletes it. As the object holds no
 * state of its own, a new process can finish what an earlier one began. A `select` that fails ends
 * in `restore`.
 */
#include "Cavuno/Input/KeyboardLayoutSwitcher.h"

#include "Base/Json.h"
#include "Base/Log.h"
#include "WimbraKit/Input/InputSourceSwitch.h"

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "keyboard"};
constexpr std::string_view recordKey = "keyboardLayoutRestore";

/// Stored exactly while a switch is in force.
struct Saved {
    std::string original;
    /// A source that this program enabled.
    std::optional<std::string> enabled;
};

// A record that does not parse, or has no `original`, counts as none: `select` then starts from
// the current source, and `restore` does nothing.
std::optional<Saved> loadRecord(const Platform::UserDefaults& defaults) {
    const auto data = defaults.get<Base::Bytes>(recordKey);
    if (!data) {
        return std::nullopt;
    }
    try {
        const Base::Json json = Base::parseJson(*data);
        return Saved{json.at("original").get<std::string>(), Base::getOptional<std::string>(json, "enabled")};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void saveRecord(Platform::UserDefaults& defaults, const Saved& saved) {
    Base::Json json{{"original", saved.original}};
    Base::putOptional(json, "enabled", saved.enabled);
    defaults.store(recordKey, Base::encodeJson(json));
}

} // namespace

bool KeyboardLayoutSwitcher::select(std::string_view id) {
    const std::optional<std::string> current = sources_.current();
    // The stored record wins over the current source. After a switch from A to B and then to C it
    // still names A, so that is where `restore` returns.
    std::optional<Saved> base = loadRecord(defaults_);
    if (!base && current) {
        base = Saved{.original = *current};
    }

    const std::optional<Platform::InputSources::Source> target = sources_.find(id);
    InputSourceSwitch change;
    if (target && base) {
        // The desktop holds only so many layouts, but the one that we enabled earlier makes way.
        const bool canEnable = target->canEnable || base->enabled;
        const InputSourceInfo info{target->id, target->isEnabled, canEnable, target->canSelect};
        change = InputSourceSwitch::selecting(target->id, {&info, 1}, current, base->enabled);
    }
    if (change.plan == InputSourcePlan::unavailable) {
        logger.notice("Input source {} not available", id);
        restore();
        return false;
    }

    // Done before the new source is enabled, which may need the freed place.
    if (change.disable) {
        disable(*change.disable);
    }
    // Nothing is stored or selected if the source is in use already and none was disabled.
    if (change.plan != InputSourcePlan::alreadySelected || change.disable) {
        try {
            saveRecord(defaults_, {base->original, change.sessionEnabled});
        } catch (const std::exception& failure) {
            // Without it, the user's layout would not come back at the end of the session.
            logger.error("Switching to {} failed, since the way back cannot be stored: {}", id, failure.what());
            restore();
            return false;
        }
        try {
            if (change.plan == InputSourcePlan::enableAndSelect) {
                sources_.enable(target->id);
            }
            sources_.select(target->id);
        } catch (const std::runtime_error& failure) {
            logger.error("Selecting {} failed: {}", id, failure.what());
            restore();
            return false;
        }
    }
    logger.notice("Input source {} selected ({})", id, description(change.plan));
    return true;
}

void KeyboardLayoutSwitcher::restore() {
    const std::optional<Saved> saved = loadRecord(defaults_);
    if (!saved) {
        return;
    }
    try {
        // The original is selected first, so that the source disabled next is no longer the one in
        // use.
        sources_.select(saved->original);
        logger.notice("Input source {} restored", saved->original);
    } catch (const std::runtime_error& failure) {
        logger.error("Restoring {} failed: {}", saved->original, failure.what());
    }
    if (saved->enabled) {
        disable(*saved->enabled);
    }
    // Also after a failure, so that a broken record is not retried for ever.
    defaults_.remove(recordKey);
}

// A failure is only logged, because both callers must go on: `select` to the new source, `restore`
// to deleting the record.
void KeyboardLayoutSwitcher::disable(const std::string& id) {
    try {
        sources_.disable(id);
    } catch (const std::runtime_error& failure) {
        logger.error("Disabling {} failed: {}", id, failure.what());
    }
}

} // namespace Cavuno
