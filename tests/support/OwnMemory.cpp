#include "support/OwnMemory.h"

#include "Base/Crypto.h"
#include "Base/FileDescriptor.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <span>
#include <stdexcept>

namespace Testing {
namespace {

/// Memory of its own, outside the heap, so that looking at the heap disturbs nothing there: a block that was given
/// back is looked at as it was left, and not first handed out again to the look itself.
class Scratch {
public:
    explicit Scratch(std::size_t size)
        : size_(size),
          bytes_(
              static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
        if (bytes_ == MAP_FAILED) {
            throw std::runtime_error("no memory to look at memory with");
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        Base::wipe({bytes_, size_}); // What it read may be the very secret.
        ::munmap(bytes_, size_);
    }

    [[nodiscard]] char* data() const { return bytes_; }
    [[nodiscard]] std::size_t size() const { return size_; }

private:
    std::size_t size_;
    char* bytes_;
};

std::uintptr_t hexadecimal(std::string_view digits) {
    std::uintptr_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}

bool isDisguised(std::string_view text, std::string_view disguised) {
    return std::ranges::equal(text, disguised, [](char clear, char shifted) { return char(clear + 1) == shifted; });
}

/// Whether `here` is one of the pieces of `disguised` in `pieces`, a set of their numbers.
bool startsAPiece(std::string_view here, std::string_view disguised, std::size_t length, std::size_t unit,
                  std::span<const std::uint64_t> pieces) {
    for (std::size_t word = 0; word < pieces.size(); ++word) {
        for (std::uint64_t bits = pieces[word]; bits != 0; bits &= bits - 1) {
            const std::size_t piece = 64 * word + std::countr_zero(bits);
            if (isDisguised(here, disguised.substr(piece * unit, length))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::string DisguisedSecret::reveal() const {
    std::string secret = Base::secretStorage(disguised_.size());
    for (const char byte : disguised_) {
        secret += static_cast<char>(byte - 1);
    }
    return secret;
}

bool DisguisedSecret::matches(std::string_view text) const {
    return text.size() == disguised_.size() && isDisguised(text, disguised_);
}

std::string DisguisedSecret::printfFormat() const {
    std::string format;
    for (const char byte : disguised_) {
        format += fmt::format("\\{:03o}", static_cast<std::uint8_t>(byte - 1));
    }
    return format;
}

DisguisedSecret DisguisedSecret::asUTF32() const {
    std::string utf32;
    for (const char byte : disguised_) {
        utf32 += byte; // Little-endian: the low byte first, then three zero bytes, each disguised too.
        utf32.append(3, '\1');
    }
    return DisguisedSecret(utf32, 4);
}

std::vector<std::string> placesHolding(const DisguisedSecret& secret, std::size_t length) {
    const std::string_view disguised = secret.disguised();
    length = length == 0 ? disguised.size() : std::min(length, disguised.size());
    // For each byte value, the pieces that start with it.
    constexpr std::size_t words = 4;
    std::array<std::array<std::uint64_t, words>, 256> starts{};
    for (std::size_t start = 0, piece = 0; start + length <= disguised.size(); start += secret.unit(), ++piece) {
        if (piece == 64 * words) {
            throw std::invalid_argument("too many pieces to look for");
        }
        starts[static_cast<std::uint8_t>(disguised[start] - 1)][piece / 64] |= std::uint64_t{1} << piece % 64;
    }
    std::array<bool, 256> canStart{};
    std::ranges::transform(starts, canStart.begin(), [](const auto& pieces) { return std::ranges::max(pieces) != 0; });

    // Nothing is allocated from here until the end of the look.
    const Scratch maps(1 << 20);
    std::size_t mapsLength = 0;
    {
        const Base::FileDescriptor file(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
        for (ssize_t read = 1; read > 0 && mapsLength < maps.size(); mapsLength += std::max<ssize_t>(read, 0)) {
            read = ::read(file.get(), maps.data() + mapsLength, maps.size() - mapsLength);
        }
    }
    struct Found {
        std::string_view mapping;
        std::uintptr_t offset;
    };
    std::array<Found, 16> found{};
    std::size_t foundCount = 0;
    std::size_t looked = 0;

    constexpr std::size_t chunk = 1 << 20;
    constexpr std::uintptr_t largestMapping = std::uintptr_t{16} << 30;
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const Scratch bytes(chunk + length);
    const Scratch resident(chunk / pageSize);
    const Base::FileDescriptor memory(::open("/proc/self/mem", O_RDONLY | O_CLOEXEC));
    // [from, to) of a mapping that starts at `start`, and on to `end` for a piece that begins before `to`.
    const auto lookAt = [&](std::string_view mapping, std::uintptr_t start, std::uintptr_t from, std::uintptr_t to,
                            std::uintptr_t end) {
        const std::size_t wanted = std::min<std::uintptr_t>(to + length - 1, end) - from;
        const ssize_t read = ::pread(memory.get(), bytes.data(), wanted, static_cast<off_t>(from));
        looked += std::max<ssize_t>(read, 0);
        for (std::size_t offset = 0; read > 0 && offset + length <= static_cast<std::size_t>(read); ++offset) {
            if (!canStart[static_cast<std::uint8_t>(bytes.data()[offset])]) {
                continue; // Most bytes, which is worth knowing at once.
            }
            const std::string_view here(bytes.data() + offset, length);
            if (startsAPiece(here, disguised, length, secret.unit(), starts[static_cast<std::uint8_t>(here[0])]) &&
                foundCount < found.size()) {
                found[foundCount++] = {mapping, from - start + offset};
                offset += length - 1; // A copy is told once for each piece that it holds, not at every byte.
            }
        }
    };
    for (std::string_view lines(maps.data(), mapsLength); !lines.empty();) {
        const std::string_view line = lines.substr(0, lines.find('\n'));
        lines.remove_prefix(std::min(lines.size(), line.size() + 1));
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ');
        // The kernel's own pages answer no read through the process's memory file.
        if (dash == std::string_view::npos || space == std::string_view::npos || line.substr(space + 1, 1) != "r" ||
            line.ends_with("[vvar]") || line.ends_with("[vvar_vclock]") || line.ends_with("[vsyscall]")) {
            continue;
        }
        const std::uintptr_t start = hexadecimal(line.substr(0, dash));
        const std::uintptr_t end = hexadecimal(line.substr(dash + 1, space - dash - 1));
        // A sanitizer's shadow of the whole address space holds nothing of ours. Of the rest, only the pages that are
        // there: a sanitizer reserves far more than it fills, and an untouched page is blank.
        if (end - start > largestMapping) {
            continue;
        }
        for (std::uintptr_t at = start; at < end; at += chunk) {
            const std::size_t pages = (std::min<std::uintptr_t>(at + chunk, end) - at) / pageSize;
            auto* isThere = reinterpret_cast<unsigned char*>(resident.data());
            if (::mincore(reinterpret_cast<void*>(at), pages * pageSize, isThere) != 0) {
                continue;
            }
            for (std::size_t page = 0; page < pages;) {
                const std::size_t first = page;
                while (page < pages && (isThere[page] & 1) != 0) {
                    ++page;
                }
                if (page > first) {
                    lookAt(line, start, at + first * pageSize, at + page * pageSize, end);
                }
                while (page < pages && (isThere[page] & 1) == 0) {
                    ++page;
                }
            }
        }
    }

    // A look that could see nothing would find nothing.
    if (looked == 0) {
        throw std::runtime_error("the process's memory cannot be read");
    }
    std::vector<std::string> places;
    for (const Found& place : std::span(found).first(foundCount)) {
        places.push_back(fmt::format("{} +{:#x}", place.mapping, place.offset));
    }
    return places;
}

} // namespace Testing
