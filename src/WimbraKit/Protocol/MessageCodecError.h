#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace WimbraKit {

/// Why a message could not be encoded, or a frame decoded.
class MessageCodecError : public std::runtime_error {
public:
    enum class Kind {
        unknownType,
        payloadTooLarge,
        trailingBytes,
        invalidValue,
        invalidFloat,
        stringTooLong,
        tooManyElements,
        invalidLength,
        truncated,
        invalidUTF8,
    };

    explicit MessageCodecError(Kind kind, std::size_t number = 0, std::string field = {});

    Kind kind;
    /// The offending byte, length or count; 0 for the kinds that have none.
    std::size_t number;
    /// Set for `invalidValue`, `invalidFloat` and `invalidLength`.
    std::string field;

    bool operator==(const MessageCodecError& other) const {
        return kind == other.kind && number == other.number && field == other.field;
    }
};

} // namespace WimbraKit
