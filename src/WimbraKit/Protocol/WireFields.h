/*
 * Writes and reads the primitive fields of a payload. The writer appends to a buffer that the
 * caller owns, while the reader consumes a view from the front, so fields must be laid out in the
 * same order on both sides. Limits on text length are checked before the text is written, and the
 * reader checks ranges, UTF-8 and remaining length as it goes. Both report a violation by throwing
 * `MessageCodecError`, which can leave a message partly written or partly read.
 */
#pragma once

#include "Base/Text.h"
#include "Base/UUID.h"
#include "WimbraKit/Protocol/MessageCodecError.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// The field encodings of a payload, private to the codec. Writer and reader have the same members, so that one
// description of a message's layout serves both.
namespace WimbraKit::Wire {

using enum MessageCodecError::Kind;

// Text lengths and list counts travel as 16-bit prefixes, so 65,535 is the most that either can
// express.
constexpr std::size_t maxCount = std::numeric_limits<std::uint16_t>::max();

class Writer {
public:
    explicit Writer(Base::Bytes& output) : output_(output) {}

    template <std::unsigned_integral Integer>
    void integer(Integer value) {
        // Least significant byte first, whatever the machine's own order: a 16-bit 0x0102 goes out
        // as 02 01.
        for (std::size_t index = 0; index < sizeof value; ++index) {
            output_.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
        }
    }

    template <typename Choice>
    void choice(Choice value, Choice /*last*/, const char* /*field*/) {
        integer(static_cast<std::uint8_t>(value));
    }

    // A flag is a choice whose last value is `true`, so the reader accepts the bytes 0 and 1 and
    // rejects 2.
    void flag(bool value, const char* field) { choice(value, true, field); }
    void real(float value, const char* /*field*/) { integer(std::bit_cast<std::uint32_t>(value)); }
    void uuid(const Base::UUID& value) { rest(value.bytes); }
    void rest(Base::ByteView bytes) { Base::append(output_, bytes); }

    void text(std::string_view value) {
        // Must come before the cast below, which would turn a length of 65,536 into 0.
        if (value.size() > maxCount) {
            throw MessageCodecError(stringTooLong, value.size());
        }
        integer(static_cast<std::uint16_t>(value.size()));
        rest(Base::asBytes(value));
    }

    // Writes no length, so this has to be the last field of a payload: the reader takes everything
    // that is left.
    void textToEnd(std::string_view value, std::size_t limit) {
        if (value.size() > limit) {
            throw MessageCodecError(stringTooLong, value.size());
        }
        rest(Base::asBytes(value));
    }

    void bytes(Base::ByteView value, std::size_t length, const char* field) {
        if (value.size() != length) {
            throw MessageCodecError(invalidLength, value.size(), field);
        }
        rest(value);
    }

    template <typename Element>
    void list(const std::vector<Element>& elements, auto layOutElement) {
        if (elements.size() > maxCount) {
            throw MessageCodecError(tooManyElements, elements.size());
        }
        integer(static_cast<std::uint16_t>(elements.size()));
        std::for_each(elements.begin(), elements.end(), layOutElement);
    }

    /// Whether the payload goes on with a value that older senders leave out.
    template <typename T>
    [[nodiscard]] bool hasTail(const std::optional<T>& value) const {
        return value.has_value();
    }

private:
    // Held by reference, so the buffer must outlive the writer.
    Base::Bytes& output_;
};

class Reader {
public:
    explicit Reader(Base::ByteView input) : input_(input) {}

    template <std::unsigned_integral Integer>
    void integer(Integer& value) {
        // Taken before `value` is touched: input that is too short throws and leaves the field as
        // it was.
        const Base::ByteView bytes = take(sizeof value);
        value = 0;
        for (std::size_t index = 0; index < sizeof value; ++index) {
            // The byte is widened before the shift. For a 64-bit field, shifting it as a plain
            // `int` by 32 or more would be undefined.
            value |= static_cast<Integer>(Integer{bytes[index]} << (8 * index));
        }
    }

    template <std::unsigned_integral Integer>
    [[nodiscard]] Integer read() {
        Integer value = 0;
        integer(value);
        return value;
    }

    template <typename Choice>
    void choice(Choice& value, Choice last, const char* field) {
        const auto raw = read<std::uint8_t>();
        // One upper bound is the whole check, so the enumerators must run from 0 to `last` without
        // gaps.
        if (raw > static_cast<std::uint8_t>(last)) {
            throw MessageCodecError(invalidValue, raw, field);
        }
        value = static_cast<Choice>(raw);
    }

    void flag(bool& value, const char* field) { choice(value, true, field); }

    void real(float& value, const char* field) {
        value = std::bit_cast<float>(read<std::uint32_t>());
        // Rejects NaN and both infinities, which any four bytes could otherwise produce.
        if (!std::isfinite(value)) {
            throw MessageCodecError(invalidFloat, 0, field);
        }
    }

    void uuid(Base::UUID& value) {
        std::copy_n(take(value.bytes.size()).begin(), value.bytes.size(), value.bytes.begin());
    }
    void rest(Base::Bytes& bytes) { bytes = Base::toBytes(take(remaining())); }
    void text(std::string& value) { value = takeText(read<std::uint16_t>()); }

    void textToEnd(std::string& value, std::size_t limit) {
        if (remaining() > limit) {
            throw MessageCodecError(stringTooLong, remaining());
        }
        value = takeText(remaining());
    }

    void bytes(Base::Bytes& value, std::size_t length, const char* /*field*/) { value = Base::toBytes(take(length)); }

    /// The list grows as its elements are read, so that a count alone reserves nothing.
    template <typename Element>
    void list(std::vector<Element>& elements, auto layOutElement) {
        // Elements are added behind those already in the vector. Each reference is used only
        // during its own call, since the next `emplace_back` may move the storage.
        for (auto count = read<std::uint16_t>(); count > 0; --count) {
            layOutElement(elements.emplace_back());
        }
    }

    template <typename T>
    [[nodiscard]] bool hasTail(std::optional<T>& value) const {
        // Any byte left over means that the tail is present, so ask only after all the fields
        // before it are read. The value created here is a default one for the caller to fill.
        if (remaining() > 0) {
            value.emplace();
        }
        return value.has_value();
    }

    [[nodiscard]] std::size_t remaining() const { return input_.size(); }

    [[nodiscard]] Base::ByteView take(std::size_t count) {
        if (count > remaining()) {
            throw MessageCodecError(truncated);
        }
        // The result is a view into the input, not a copy, and is valid only as long as the input
        // is.
        const Base::ByteView taken = input_.first(count);
        input_ = input_.subspan(count);
        return taken;
    }

    // Call this after the last field, so that a payload longer than its layout is rejected instead
    // of partly ignored.
    void expectEnd() const {
        if (remaining() > 0) {
            throw MessageCodecError(trailingBytes, remaining());
        }
    }

private:
    [[nodiscard]] std::string_view takeText(std::size_t length) {
        const std::string_view text = Base::asText(take(length));
        if (!Base::isValidUTF8(text)) {
            throw MessageCodecError(invalidUTF8);
        }
        return text;
    }

    Base::ByteView input_;
};

} // namespace WimbraKit::Wire
