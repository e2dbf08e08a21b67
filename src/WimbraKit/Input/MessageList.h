#pragma once

#include "WimbraKit/Protocol/Message.h"

#include <iterator>

namespace WimbraKit {

inline void append(std::vector<Message>& messages, std::vector<Message> more) {
    messages.insert(messages.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace WimbraKit
