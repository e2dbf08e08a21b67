#pragma once

#include <string>
#include <string_view>

namespace WimbraKit {

/// A name that another device chose, made fit to stand inside one of our sentences: one line, without hidden
/// characters, and short enough that the rest of the sentence is still seen.
[[nodiscard]] std::string nameInSentence(std::string_view name);

} // namespace WimbraKit
