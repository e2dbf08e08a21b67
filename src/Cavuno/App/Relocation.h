#pragma once

#include "Base/Clock.h"
#include "Base/Files.h"
#include "Platform/LoginItem.h"

#include <functional>

namespace Cavuno {

/// The first step of starting: a copy that still has its former name renames itself and starts again. It blocks.
struct Relocation {
    static constexpr std::string_view reregisterArgument = "--reregister-login-item";

    /// Where this copy is, with links resolved.
    Base::Path bundle;
    Base::Path home;
    Platform::LoginItem& loginItem;

    std::function<bool(const Base::Path&)> exists;
    /// These two throw when they fail.
    std::function<void(const Base::Path& from, const Base::Path& to)> move;
    std::function<void(const Base::Path& program, const std::vector<std::string>& arguments)> launch;
    std::function<void(Base::Duration)> pause;

    /// The status to exit with, or nothing when the start goes on.
    [[nodiscard]] std::optional<int> relocateIfNeeded(const std::vector<std::string>& arguments) const;

    /// Points the login item at this copy.
    void reregisterLoginItem() const;

    void relaunchMovedApp(const Base::Path& at, bool reregisterLoginItem) const;
};

} // namespace Cavuno
