#include "Platform/Linux/Input/XInputSources.h"

#include "Base/Log.h"
#include "Base/Text.h"
#include "Platform/Linux/Input/XKeyboard.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <stdexcept>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "keyboard"};

constexpr std::size_t maxGroups = 4;
constexpr std::chrono::milliseconds compileTimeout = 10s;

struct Layout {
    std::string name;
    std::string variant;

    bool operator==(const Layout&) const = default;
};

struct KnownLayout {
    std::string_view id;
    std::string_view name;
    std::string_view variant = {};

    [[nodiscard]] Layout layout() const { return {std::string(name), std::string(variant)}; }
};

// All that a peer can have loaded. Where two identifiers share a layout, the first is its own.
constexpr KnownLayout knownLayouts[] = {
    {"com.apple.keylayout.Spanish-ISO", "es"},
    {"com.apple.keylayout.Spanish", "es"},
    {"com.apple.keylayout.LatinAmerican", "latam"},
    {"com.apple.keylayout.British", "gb", "mac"},
    {"com.apple.keylayout.British-PC", "gb"},
    {"com.apple.keylayout.US", "us"},
    {"com.apple.keylayout.ABC", "us"},
    {"com.apple.keylayout.USInternational-PC", "us", "intl"},
    {"com.apple.keylayout.French", "fr"},
    {"com.apple.keylayout.German", "de"},
    {"com.apple.keylayout.Italian-Pro", "it"},
    {"com.apple.keylayout.Portuguese", "pt"},
    {"com.apple.keylayout.Brazilian-Pro", "br"},
};

std::optional<Layout> knownLayout(std::string_view id) {
    const KnownLayout* known = std::ranges::find(knownLayouts, id, &KnownLayout::id);
    return known == std::end(knownLayouts) ? std::nullopt : std::optional(known->layout());
}

std::string identifier(const Layout& layout) {
    const KnownLayout* known = std::ranges::find(knownLayouts, layout, &KnownLayout::layout);
    return known == std::end(knownLayouts) ? fmt::format("xkb:{}:{}", layout.name, layout.variant)
                                           : std::string(known->id);
}

std::optional<std::size_t> groupOf(std::string_view id, const std::vector<Layout>& groups) {
    const std::optional<Layout> known = knownLayout(id);
    const auto group = std::ranges::find(groups, known ? identifier(*known) : std::string(id), identifier);
    return group == groups.end() ? std::nullopt : std::optional<std::size_t>(group - groups.begin());
}

std::string commaSeparated(const std::vector<Layout>& groups, std::string Layout::* field) {
    std::vector<std::string> values;
    for (const Layout& group : groups) {
        values.push_back(group.*field);
    }
    const std::string list = Base::joined(values, ",");
    return list.find_first_not_of(',') == std::string::npos ? "" : list;
}

/// Runs a program by its argument list, and throws unless it soon succeeds.
void runToSuccess(std::vector<std::string> arguments) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    pid_t child = 0;
    if (const int error = ::posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ)) {
        throw std::system_error(error, std::generic_category(), arguments[0]);
    }
    if (const Base::FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, child, 0))); process) {
        pollfd ended{.fd = process.get(), .events = POLLIN};
        if (::poll(&ended, 1, compileTimeout.count()) == 0) {
            ::kill(child, SIGKILL);
        }
    }
    int status = -1;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (status != 0) {
        throw std::runtime_error(fmt::format("{} ended with status {}", arguments[0], status));
    }
}

} // namespace

struct XInputSources::Server {
    explicit Server(const std::string& name) : displayName(name), x(name) {}

    [[nodiscard]] std::vector<Layout> groups() const {
        // Rules, model, layouts, variants and options.
        const std::string names = x.property(x.root(), x.atom("_XKB_RULES_NAMES")).value_or("");
        const std::vector<std::string_view> fields = Base::split(names, '\0');
        if (fields.size() < 4 || fields[2].empty()) {
            return {};
        }
        std::vector<std::string_view> variants = Base::split(fields[3], ',');
        std::vector<Layout> groups;
        for (const std::string_view name : Base::split(fields[2], ',')) {
            const std::string_view variant = groups.size() < variants.size() ? variants[groups.size()] : "";
            groups.push_back({std::string(name), std::string(variant)});
        }
        return groups;
    }

    // The server takes only components, and setxkbmap is the desktop's own way from names to those.
    void load(const std::vector<Layout>& groups) const {
        std::vector<std::string> arguments{"setxkbmap", "-layout", commaSeparated(groups, &Layout::name), "-variant",
                                           commaSeparated(groups, &Layout::variant)};
        if (!displayName.empty()) {
            arguments.insert(arguments.end(), {"-display", displayName});
        }
        runToSuccess(std::move(arguments));
    }

    void selectGroup(std::size_t group) const {
        keyboard.setGroup(group);
        if (keyboard.group() != group) {
            throw std::runtime_error("the server did not change its group");
        }
    }

    std::string displayName;
    XConnection x;
    XKeyboard keyboard{x};
};

XInputSources::XInputSources(const std::string& displayName) {
    try {
        server_ = std::make_unique<Server>(displayName);
    } catch (const std::runtime_error& failure) {
        logger.warning("Keyboard layouts are not available: {}", failure.what());
    }
}

XInputSources::~XInputSources() = default;

std::optional<InputSources::Source> XInputSources::find(std::string_view id) const {
    const std::optional<Layout> layout = knownLayout(id);
    if (!server_ || !layout) {
        return std::nullopt;
    }
    const std::vector<Layout> groups = server_->groups();
    return Source{.id = identifier(*layout),
                  .isEnabled = groupOf(id, groups).has_value(),
                  .canEnable = groups.size() < maxGroups,
                  .canSelect = true};
}

std::optional<std::string> XInputSources::current() const {
    if (!server_) {
        return std::nullopt;
    }
    const std::vector<Layout> groups = server_->groups();
    const std::size_t group = server_->keyboard.group();
    return group < groups.size() ? std::optional(identifier(groups[group])) : std::nullopt;
}

void XInputSources::enable(std::string_view id) {
    std::vector<Layout> groups = server().groups();
    if (groupOf(id, groups)) {
        return;
    }
    const std::optional<Layout> layout = knownLayout(id);
    if (!layout || groups.size() >= maxGroups) {
        throw std::runtime_error("the layout cannot be added");
    }
    groups.push_back(*layout);
    server().load(groups);
}

void XInputSources::disable(std::string_view id) {
    std::vector<Layout> groups = server().groups();
    const std::optional<std::size_t> group = groupOf(id, groups);
    if (!group) {
        return;
    }
    if (groups.size() == 1) {
        throw std::runtime_error("it is the only layout");
    }
    const std::string selected = current().value_or("");
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(*group));
    server().load(groups);
    server().selectGroup(groupOf(selected, groups).value_or(0));
}

void XInputSources::select(std::string_view id) {
    const std::optional<std::size_t> group = groupOf(id, server().groups());
    if (!group) {
        throw std::runtime_error("the layout is not enabled");
    }
    server().selectGroup(*group);
}

const XInputSources::Server& XInputSources::server() const {
    if (!server_) {
        throw std::runtime_error("there is no X server");
    }
    return *server_;
}

} // namespace Platform
