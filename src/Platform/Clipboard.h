#pragma once

#include "Base/Executor.h"
#include "Base/Task.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

/// The desktop's clipboard, as far as plain text goes. The application has one. Main thread only.
///
/// The contents stay with the program that copied them, so reading takes time; a read always ends within seconds.
class Clipboard {
public:
    /// Concealed text is marked so that clipboard managers neither show nor record it.
    enum class Visibility { ordinary, concealed };

    /// Among the `types` of any contents that their program has marked as a secret, by whichever convention.
    static constexpr std::string_view concealedType = "org.nspasteboard.ConcealedType";
    static constexpr std::string_view transientType = "org.nspasteboard.TransientType";

    virtual ~Clipboard() = default;

    /// Rises whenever anyone copies or clears; for `write` and `clear`, before they return.
    [[nodiscard]] virtual std::int64_t changeCount() const = 0;
    /// Calls `onChange` on `executor` after the count has risen, while the hold lasts; one call may stand for several
    /// changes. One watcher at a time, and the clipboard outlives its hold.
    virtual Base::Hold watch(Base::Executor& executor, std::function<void()> onChange) = 0;

    /// The forms in which the contents are offered. Empty when there are none, or their program does not answer.
    [[nodiscard]] virtual Base::Task<std::vector<std::string>> types() = 0;
    /// Valid UTF-8. Nothing when the contents are not text, are longer than `maxBytes`, or do not arrive.
    [[nodiscard]] virtual Base::Task<std::optional<std::string>> text(std::size_t maxBytes) = 0;

    virtual void write(std::string text, Visibility visibility) = 0;
    /// Takes back what `write` put there. What another program has copied since then stays.
    virtual void clear() = 0;
};

} // namespace Platform
