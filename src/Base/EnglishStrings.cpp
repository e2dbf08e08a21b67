#include "Base/Strings.h"

namespace Base {
namespace {

// Keys are shared with Cavuno's builds for other systems. These rows reword the ones that would be false on Linux, and
// give singular forms.
constexpr StringEntry entries[] = {
    {"{} minutes", "", "{} minute"},     {"{} seconds", "", "{} second"},   {"{} minutes ago", "", "{} minute ago"},
    {"{} hours ago", "", "{} hour ago"}, {"{} displays", "", "{} display"},
};

} // namespace

std::span<const StringEntry> englishStrings() {
    return entries;
}

} // namespace Base
