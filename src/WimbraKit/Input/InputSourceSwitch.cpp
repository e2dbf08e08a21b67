#include "WimbraKit/Input/InputSourceSwitch.h"

#include <algorithm>

namespace WimbraKit {

InputSourcePlan plan(std::string_view id, std::span<const InputSourceInfo> sources,
                     const std::optional<std::string>& current) {
    const auto source = std::ranges::find(sources, id, &InputSourceInfo::id);
    if (source == sources.end() || !source->isSelectCapable) {
        return InputSourcePlan::unavailable;
    }
    if (!source->isEnabled) {
        return source->isEnableCapable ? InputSourcePlan::enableAndSelect : InputSourcePlan::unavailable;
    }
    return current == id ? InputSourcePlan::alreadySelected : InputSourcePlan::select;
}

std::string_view description(InputSourcePlan plan) {
    switch (plan) {
    case InputSourcePlan::alreadySelected: return "alreadySelected";
    case InputSourcePlan::select: return "select";
    case InputSourcePlan::enableAndSelect: return "enableAndSelect";
    case InputSourcePlan::unavailable: break;
    }
    return "unavailable";
}

InputSourceSwitch InputSourceSwitch::selecting(std::string_view id, std::span<const InputSourceInfo> sources,
                                               const std::optional<std::string>& current,
                                               const std::optional<std::string>& sessionEnabled) {
    InputSourceSwitch change{.plan = WimbraKit::plan(id, sources, current)};
    if (change.plan == InputSourcePlan::unavailable || sessionEnabled == id) {
        change.sessionEnabled = sessionEnabled;
        return change;
    }
    change.disable = sessionEnabled;
    if (change.plan == InputSourcePlan::enableAndSelect) {
        change.sessionEnabled = id;
    }
    return change;
}

} // namespace WimbraKit
