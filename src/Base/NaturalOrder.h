#pragma once

#include "Base/Text.h"

#include <algorithm>

namespace Base {

/// Sorts a short list by its items' `name`, as people expect it; items of the same name keep their order.
/// An insertion sort, because libstdc++ 12's `stable_sort` trips over its own deprecation warning under clang.
template <typename Item>
void sortByName(std::vector<Item>& items) {
    const auto isBefore = [](const Item& left, const Item& right) {
        return compareNaturally(left.name, right.name) < 0;
    };
    for (auto item = items.begin(); item != items.end(); ++item) {
        std::rotate(std::upper_bound(items.begin(), item, *item, isBefore), item, item + 1);
    }
}

} // namespace Base
