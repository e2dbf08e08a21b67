#pragma once

#include "Base/Bytes.h"

#include <string>

namespace Testing {

/// The bytes that hexadecimal digits spell; spaces are for the eye.
inline Base::Bytes hex(std::string digits) {
    std::erase(digits, ' ');
    return Base::fromHex(digits).value();
}

} // namespace Testing
