/*
 * Words a codec error for `what()` from its kind, number and field.
 */
#include "WimbraKit/Protocol/MessageCodecError.h"

#include <fmt/core.h>

namespace WimbraKit {
namespace {

// Each kind uses only the values that it has: `invalidValue` with 7 and `hello.role` gives
// "invalid value 7 for hello.role", while `truncated` ignores both.
std::string describe(MessageCodecError::Kind kind, std::size_t number, const std::string& field) {
    using enum MessageCodecError::Kind;
    switch (kind) {
    case unknownType: return fmt::format("unknown message type {}", number);
    case payloadTooLarge: return fmt::format("a payload of {} bytes is too large", number);
    case trailingBytes: return fmt::format("{} bytes after the end of a message", number);
    case invalidValue: return fmt::format("invalid value {} for {}", number, field);
    case invalidFloat: return fmt::format("{} is not a finite number", field);
    case stringTooLong: return fmt::format("a text of {} bytes is too long", number);
    case tooManyElements: return fmt::format("a list of {} elements is too long", number);
    case invalidLength: return fmt::format("invalid length {} for {}", number, field);
    case truncated: return "a message is cut short";
    // Leaves the switch for the last return, so that the function has a result on every path.
    case invalidUTF8: break;
    }
    return "a text is not valid UTF-8";
}

} // namespace

// The base class is initialised first, so `describe` sees `field` before it is moved into the
// member.
MessageCodecError::MessageCodecError(Kind kind, std::size_t number, std::string field)
    : std::runtime_error(describe(kind, number, field)), kind(kind), number(number), field(std::move(field)) {}

} // namespace WimbraKit
