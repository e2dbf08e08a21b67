/*
 * Splits a stream at its start codes, sorts the NAL units by type and joins them up again.
 * `accessUnit` walks the views from `nalUnits` and asks `nalType` and `isParameterSet` where each
 * one goes: parameter sets are copied out, the rest is appended behind lengths. `fromAVCC` goes
 * the other way, with the sets in front. The views borrow the caller's bytes, while an
 * `AccessUnit` holds copies.
 */
#include "WimbraKit/Media/AnnexB.h"

#include <cstring>
#include <map>

namespace WimbraKit {
namespace {

constexpr std::size_t shortStartCodeLength = 3;
constexpr std::size_t lengthFieldSize = 4;

/// Where the next 00 00 01 begins, or the size of `stream`.
std::size_t findStartCode(Base::ByteView stream, std::size_t from) {
    // A one is rare in coded data, and memchr passes over the rest many bytes at a time.
    for (std::size_t index = from + 2; index < stream.size(); ++index) {
        // The search is for the third byte of a start code, hence the start at `from + 2`, which
        // also keeps both look-backs at or behind `from`.
        const void* one = std::memchr(stream.data() + index, 1, stream.size() - index);
        if (!one) {
            break;
        }
        index = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - stream.data());
        if (stream[index - 1] == 0 && stream[index - 2] == 0) {
            return index - 2;
        }
    }
    return stream.size();
}

void appendWithLength(Base::Bytes& bytes, Base::ByteView unit) {
    // The highest byte goes first: a unit of 258 bytes gets 00 00 01 02.
    for (const int shift : {24, 16, 8, 0}) {
        bytes.push_back(static_cast<std::uint8_t>(unit.size() >> shift));
    }
    Base::append(bytes, unit);
}

std::size_t readLength(Base::ByteView bytes) {
    std::size_t length = 0;
    // Needs at least four bytes, which the loop in `fromAVCC` checks before each call.
    for (const std::uint8_t byte : bytes.first(lengthFieldSize)) {
        length = length << 8 | byte;
    }
    return length;
}

} // namespace

bool AccessUnit::hasParameterSets() const {
    // Counting is enough, because `accessUnit` keeps one set per type: 32, 33 and 34 for HEVC, 7
    // and 8 for H.264.
    return parameterSets.size() == (codec == VideoCodec::hevc ? 3 : 2);
}

std::vector<Base::ByteView> AnnexB::nalUnits(Base::ByteView stream) {
    std::vector<Base::ByteView> units;
    std::size_t next = findStartCode(stream, 0);
    while (next < stream.size()) {
        const std::size_t begin = next + shortStartCodeLength;
        next = findStartCode(stream, begin);
        // In 65 AA 00 00 00 01 the match begins at the second zero. The first belongs to the long
        // start code, so the unit ends after AA.
        const bool endsInLongStartCode = next < stream.size() && next > begin && stream[next - 1] == 0;
        const std::size_t end = endsInLongStartCode ? next - 1 : next;
        if (end > begin) {
            units.push_back(stream.subspan(begin, end - begin));
        }
    }
    return units;
}

std::uint8_t AnnexB::nalType(Base::ByteView unit, VideoCodec codec) {
    if (unit.empty()) {
        return 0;
    }
    // The type sits in different bits: 0x42 gives 33 in HEVC, and 0x67 gives 7 in H.264.
    return codec == VideoCodec::hevc ? unit[0] >> 1 & 0x3F : unit[0] & 0x1F;
}

bool AnnexB::isParameterSet(std::uint8_t type, VideoCodec codec) {
    return codec == VideoCodec::hevc ? type >= 32 && type <= 34 : type == 7 || type == 8;
}

AccessUnit AnnexB::accessUnit(Base::ByteView frame, VideoCodec codec) {
    const std::vector<Base::ByteView> units = nalUnits(frame);
    AccessUnit result{.codec = codec};
    // A length is one byte longer than a short start code.
    result.avcc.reserve(frame.size() + units.size());
    // The map's order puts the HEVC sequence set, type 33, at index 1, where `isRangeExtensions`
    // looks for it.
    std::map<std::uint8_t, Base::ByteView> parameterSets;
    for (const Base::ByteView unit : units) {
        if (const std::uint8_t type = nalType(unit, codec); isParameterSet(type, codec)) {
            parameterSets[type] = unit;
        } else {
            appendWithLength(result.avcc, unit);
        }
    }
    for (const auto& [type, set] : parameterSets) {
        result.parameterSets.push_back(Base::toBytes(set));
    }
    return result;
}

bool AnnexB::isRangeExtensions(const AccessUnit& unit) {
    constexpr std::size_t profileOffset = 3;
    constexpr int rangeExtensionsProfile = 4;
    if (unit.codec != VideoCodec::hevc || !unit.hasParameterSets()) {
        return false;
    }
    const Base::Bytes& sequenceSet = unit.parameterSets[1];
    return sequenceSet.size() > profileOffset && (sequenceSet[profileOffset] & 0x1F) == rangeExtensionsProfile;
}

Base::Bytes AnnexB::fromAVCC(Base::ByteView avcc, std::span<const Base::Bytes> parameterSets) {
    std::size_t size = avcc.size();
    for (const Base::Bytes& set : parameterSets) {
        size += startCode.size() + set.size();
    }
    Base::Bytes stream;
    stream.reserve(size);
    for (const Base::Bytes& set : parameterSets) {
        Base::append(stream, startCode);
        Base::append(stream, set);
    }
    while (avcc.size() >= lengthFieldSize) {
        const std::size_t length = readLength(avcc);
        avcc = avcc.subspan(lengthFieldSize);
        // `avcc` has already lost its length field here, so a length that passes fits what is
        // left.
        if (length == 0 || length > avcc.size()) {
            break;
        }
        Base::append(stream, startCode);
        Base::append(stream, avcc.first(length));
        avcc = avcc.subspan(length);
    }
    return stream;
}

} // namespace WimbraKit
