// Preloaded into Cavuno by the soak, with SOAK_PROBE set. Five times a second it looks at how many bytes the allocator
// has handed out and not had back, and writes the median of the last five seconds to $HOME/memory-handed-out.<process
// id>: the resident size cannot show a leak while the allocator keeps freed memory for reuse, since the leak takes from
// that first; and at any one moment a frame may be on its way, or a capture starting again. With LEAK_KB and
// LEAK_SECONDS it also leaks that many kilobytes that often, each written to so that it stays resident, to show that
// the soak still catches a leak.
#include <errno.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto lookPeriod = 200ms;
constexpr std::size_t looksKept = 25;

// Holds the last block, so that the compiler cannot prove the blocks unused and leave them out.
void* volatile lastBlock = nullptr;

std::size_t number(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtoul(value, nullptr, 10) : 0;
}

void write(const std::string& file, std::size_t bytes) {
    const std::string written = file + ".new";
    if (std::FILE* out = std::fopen(written.c_str(), "w")) {
        std::fprintf(out, "%zu\n", bytes);
        std::fclose(out);
        std::rename(written.c_str(), file.c_str());
    }
}

const bool isProbing = [] {
    const char* home = std::getenv("HOME");
    // Every program of the computer gets it; only Cavuno is looked at.
    if (!std::getenv("SOAK_PROBE") || !home || std::string_view(program_invocation_short_name) != "cavuno") {
        return false;
    }
    const std::string file = std::string(home) + "/memory-handed-out." + std::to_string(::getpid());
    const std::size_t leak = number("LEAK_KB") * 1024;
    const std::size_t leakLooks = number("LEAK_SECONDS") * (1s / lookPeriod);
    std::thread([file, leak, leakLooks] {
        std::deque<std::size_t> looks;
        for (std::size_t look = 1;; ++look) {
            std::this_thread::sleep_for(lookPeriod);
            if (leak && leakLooks && look % leakLooks == 0) {
                void* block = std::malloc(leak);
                std::memset(block, 1, leak);
                lastBlock = block;
            }
            const struct mallinfo2 use = ::mallinfo2();
            looks.push_back(use.uordblks + use.hblkhd);
            if (looks.size() > looksKept) {
                looks.pop_front();
            }
            std::vector<std::size_t> sorted(looks.begin(), looks.end());
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            write(file, sorted[sorted.size() / 2]);
        }
    }).detach();
    return true;
}();

} // namespace
