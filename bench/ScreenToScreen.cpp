// From drawing on one X server until the same pixels show on another, where a Cavuno viewer shows the first one's
// screen pixel for pixel. It knows nothing of Cavuno: it draws on the host's display, types on the viewer's, and
// watches the viewer's. scripts/bench sets up the two desktops and runs it.
//
//     ScreenToScreen HOST_DISPLAY VIEWER_DISPLAY LEFT TOP WIDTH HEIGHT WORK
//
// LEFT and TOP place the host's screen, WIDTH by HEIGHT, on the viewer's; WORK is small, key, scrolling, film or
// sharpness. It prints one line of JSON: times in milliseconds, rates in frames a second, sharpness in decibels of luma
// PSNR, and the span of the timed part in seconds since 1970, by which scripts/bench finds the same frames in the logs.

#include "Base/Function.h"
#include "support/Bitmap.h"
#include "support/TestWindow.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Testing::Bitmap;

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// A display that is only looked at, and typed on.
class Display {
public:
    explicit Display(const std::string& name) : connection_(xcb_connect(name.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_.get()) != 0) {
            throw std::runtime_error("cannot connect to the display " + name);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
    }

    /// The pixels of an area, as words 0xRRGGBB.
    [[nodiscard]] Bitmap grab(int x, int y, int width, int height) const {
        const auto cookie = xcb_get_image(connection_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0U);
        const Base::CHandle<xcb_get_image_reply_t, std::free> reply(
            xcb_get_image_reply(connection_.get(), cookie, nullptr));
        if (!reply) {
            throw std::runtime_error("the viewer's screen could not be read");
        }
        Bitmap bitmap{width, height, {}};
        const auto* words = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
        bitmap.pixels.assign(words, words + std::ptrdiff_t{width} * height);
        for (std::uint32_t& pixel : bitmap.pixels) {
            pixel &= 0xFFFFFF;
        }
        return bitmap;
    }

    [[nodiscard]] std::uint32_t pixel(int x, int y) const { return grab(x, y, 1, 1).pixels[0]; }

    /// Clicks the first button at a point through XTEST, as a person at this display would.
    void click(int x, int y) const {
        xcb_test_fake_input(connection_.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
            xcb_test_fake_input(connection_.get(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(connection_.get());
    }

    [[nodiscard]] int width() const {
        return xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->width_in_pixels;
    }
    [[nodiscard]] int height() const {
        return xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->height_in_pixels;
    }

    /// Presses and releases a key through XTEST, as a person at this display would.
    void tap(std::uint8_t keycode) const {
        for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_test_fake_input(connection_.get(), type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(connection_.get());
    }

private:
    Base::CHandle<xcb_connection_t, xcb_disconnect> connection_;
    xcb_window_t root_ = 0;
};

struct Figures {
    std::vector<double> delays;
    /// When the timed part began, by the wall clock that both computers' logs use. It ends with the work.
    std::chrono::system_clock::time_point from = std::chrono::system_clock::now();
    double shown = 0;
    /// How fast the host's screen really changed, which a busy X server can hold below 60 Hz.
    double drawn = 0;

    [[nodiscard]] double percentile(int percent) const {
        if (delays.empty()) {
            return NAN;
        }
        std::vector<double> sorted = delays;
        std::ranges::sort(sorted);
        return sorted[std::min(sorted.size() - 1, sorted.size() * static_cast<std::size_t>(percent) / 100)];
    }
};

struct Setup {
    std::string host;
    std::string viewer;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

bool waitUntil(auto condition, Clock::duration patience) {
    const Clock::time_point end = Clock::now() + patience;
    while (!condition()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(200us);
    }
    return true;
}

constexpr int squareX = 700;
constexpr int squareY = 500;

/// Whether the viewer shows the square in that colour.
bool showsSquare(const Display& viewer, const Setup& setup, std::uint32_t color) {
    return Testing::colorDistance(viewer.pixel(setup.left + squareX + 12, setup.top + squareY + 12), color) < 48;
}

/// The colour of a round. A change is timed only once the viewer shows the one before, since the square alternates
/// between two colours and a viewer that stands still would seem to show every other change at once.
std::uint32_t squareColor(int round) {
    return round % 2 == 0 ? 0xE02020 : 0x2020E0;
}

bool showsTheRoundBefore(const Display& viewer, const Setup& setup, int round) {
    return round == 0 || waitUntil([&] { return showsSquare(viewer, setup, squareColor(round - 1)); }, 2s);
}

/// A square that changes colour on a page of text, 40 times.
Figures smallChange(const Setup& setup) {
    Testing::TestWindow window(setup.host, 0, 0, setup.width, setup.height);
    window.show(Bitmap::textPage(setup.width, setup.height));
    const Display viewer(setup.viewer);
    std::this_thread::sleep_for(1s);

    Figures figures;
    for (int round = 0; round < 40; ++round) {
        const bool isTimed = showsTheRoundBefore(viewer, setup, round);
        const std::uint32_t color = squareColor(round);
        window.fill(squareX, squareY, 24, 24, color);
        const Clock::time_point drawn = Clock::now();
        if (waitUntil([&] { return showsSquare(viewer, setup, color); }, 2s) && isTimed) {
            figures.delays.push_back(milliseconds(Clock::now() - drawn));
        }
        std::this_thread::sleep_for(150ms);
    }
    return figures;
}

/// A key typed at the viewer, which the host's window answers by changing colour.
Figures keyToEffect(const Setup& setup) {
    Testing::TestWindow window(setup.host, 0, 0, setup.width, setup.height);
    window.show(Bitmap::textPage(setup.width, setup.height));
    const Base::CHandle<xcb_connection_t, xcb_disconnect> host(xcb_connect(setup.host.c_str(), nullptr));
    const std::uint32_t keys = XCB_EVENT_MASK_KEY_PRESS;
    xcb_change_window_attributes(host.get(), window.id(), XCB_CW_EVENT_MASK, &keys);
    const Display viewer(setup.viewer);
    std::this_thread::sleep_for(1s);

    constexpr std::uint8_t spaceKey = 65;
    Figures figures;
    for (int round = 0; round < 30; ++round) {
        const bool isTimed = showsTheRoundBefore(viewer, setup, round);
        xcb_set_input_focus(host.get(), XCB_INPUT_FOCUS_POINTER_ROOT, window.id(), XCB_CURRENT_TIME);
        xcb_flush(host.get());
        const std::uint32_t color = squareColor(round);
        const Clock::time_point pressed = Clock::now();
        viewer.tap(spaceKey);
        bool answered = false;
        const bool shown = waitUntil(
            [&] {
                while (const Base::CHandle<xcb_generic_event_t, std::free> event{xcb_poll_for_event(host.get())}) {
                    if ((event->response_type & 0x7F) == XCB_KEY_PRESS && !answered) {
                        window.fill(squareX, squareY, 24, 24, color);
                        answered = true;
                    }
                }
                return answered && showsSquare(viewer, setup, color);
            },
            2s);
        if (shown && isTimed) {
            figures.delays.push_back(milliseconds(Clock::now() - pressed));
        }
        std::this_thread::sleep_for(150ms);
    }
    return figures;
}

// Down the left edge, cells spell out the number of the frame in binary.
constexpr int bitCount = 10;
constexpr int bitWidth = 32;
constexpr int frameCount = 300;

void number(Bitmap& bitmap, int top, int value) {
    for (int bit = 0; bit < bitCount; ++bit) {
        bitmap.fill(bit * bitWidth, top, bitWidth, 8, value >> bit & 1 ? 0xFFFFFF : 0);
    }
}

int numberShown(const Display& viewer, const Setup& setup) {
    const Bitmap cells = viewer.grab(setup.left, setup.top + 2, bitCount * bitWidth, 1);
    int value = 0;
    for (int bit = 0; bit < bitCount; ++bit) {
        value |=
            (cells.pixels[static_cast<std::size_t>(bit * bitWidth + bitWidth / 2)] & 0xFF00) > 0x8000 ? 1 << bit : 0;
    }
    return value;
}

/// Frames drawn at 60 Hz, each numbered, while the viewer's screen is read as often as it can be.
Figures atSixtyHertz(const Setup& setup, const std::function<void(Testing::TestWindow&, int)>& draw) {
    Testing::TestWindow window(setup.host, 0, 0, setup.width, setup.height);
    draw(window, 0);
    const Display viewer(setup.viewer);
    std::this_thread::sleep_for(1s);

    std::vector<std::optional<Clock::time_point>> drawn(frameCount + 1);
    std::map<int, Clock::time_point> seen;
    const auto startedAt = std::chrono::system_clock::now();
    const Clock::time_point start = Clock::now();
    std::jthread painter([&] {
        for (int frame = 1; frame <= frameCount; ++frame) {
            std::this_thread::sleep_until(start + frame * std::chrono::microseconds(16'667));
            draw(window, frame);
            drawn[static_cast<std::size_t>(frame)] = Clock::now();
        }
    });
    const Clock::time_point end = start + frameCount * std::chrono::microseconds(16'667) + 2s;
    while (Clock::now() < end && !seen.contains(frameCount)) {
        const int value = numberShown(viewer, setup);
        if (value >= 1 && value <= frameCount && !seen.contains(value)) {
            seen[value] = Clock::now();
        }
        // Asking without a pause would keep a core and the viewer's X server busy for nothing, and on a machine with
        // few cores that slows the very picture being timed. A pause of this length adds a tenth of a millisecond.
        std::this_thread::sleep_for(200us);
    }
    painter.join();
    const Clock::time_point last = drawn.back().value_or(Clock::now());

    Figures figures{.from = startedAt};
    for (const auto& [frame, when] : seen) {
        if (const auto& at = drawn[static_cast<std::size_t>(frame)]; at && when >= *at) {
            figures.delays.push_back(milliseconds(when - *at));
        }
    }
    figures.shown = 60.0 * static_cast<double>(seen.size()) / frameCount;
    figures.drawn = frameCount / std::chrono::duration<double>(last - start).count();
    return figures;
}

Figures scrolling(const Setup& setup) {
    constexpr int step = 8;
    Bitmap page = Bitmap::textPage(setup.width, setup.height + frameCount * step);
    for (int frame = 0; frame <= frameCount; ++frame) {
        number(page, frame * step, frame);
    }
    std::optional<xcb_pixmap_t> pixmap;
    return atSixtyHertz(setup, [&](Testing::TestWindow& window, int frame) {
        if (!pixmap) {
            pixmap = window.upload(page);
        }
        window.show(*pixmap, frame * step);
    });
}

Figures film(const Setup& setup) {
    // Enough pictures that the film never seems to stand still, and few enough that a 4K host's server holds them.
    const int distinct = std::max(4, 24 * 1920 * 1080 / (setup.width * setup.height));
    std::vector<xcb_pixmap_t> frames;
    std::optional<xcb_pixmap_t> numbered;
    return atSixtyHertz(setup, [&](Testing::TestWindow& window, int frame) {
        if (frames.empty()) {
            for (int index = 0; index < distinct; ++index) {
                frames.push_back(window.upload(Bitmap::film(setup.width, setup.height, index)));
            }
            numbered = window.upload(Bitmap::film(setup.width, setup.height, 0));
        }
        // The number goes on before the frame reaches the screen. Drawn there after it, a host that looks at once
        // would send a frame without its number, and the viewer would then read the picture as one.
        window.copy(frames[static_cast<std::size_t>(frame % distinct)], *numbered);
        for (int bit = 0; bit < bitCount; ++bit) {
            window.fill(*numbered, bit * bitWidth, 0, bitWidth, 8, frame >> bit & 1 ? 0xFFFFFF : 0);
        }
        window.show(*numbered);
    });
}

/// From a click on the viewer's Connect button until the host's screen shows there: the host's screen is all one
/// colour, and the viewer's middle row is watched for a long run of it.
Figures firstPicture(const Setup& setup, int connectX, int connectY) {
    constexpr std::uint32_t color = 0xC02090;
    Testing::TestWindow window(setup.host, 0, 0, setup.width, setup.height);
    window.fill(0, 0, setup.width, setup.height, color);
    const Display viewer(setup.viewer);
    std::this_thread::sleep_for(500ms);

    const auto shows = [&] {
        const Bitmap row = viewer.grab(0, viewer.height() / 2, viewer.width(), 1);
        const auto near = [](std::uint32_t pixel) { return Testing::colorDistance(pixel, color) < 24; };
        return std::ranges::count_if(row.pixels, near) > setup.width / 4;
    };
    Figures figures;
    viewer.click(connectX, connectY);
    const Clock::time_point clicked = Clock::now();
    if (waitUntil(shows, 10s)) {
        figures.delays.push_back(milliseconds(Clock::now() - clicked));
    }
    return figures;
}

double luma(std::uint32_t rgb) {
    return 0.2126 * (rgb >> 16 & 0xFF) + 0.7152 * (rgb >> 8 & 0xFF) + 0.0722 * (rgb & 0xFF);
}

/// A page of text appears at once; half a second later the viewer's copy is compared with it.
double sharpness(const Setup& setup) {
    Testing::TestWindow window(setup.host, 0, 0, setup.width, setup.height);
    window.show(Bitmap::filled(setup.width, setup.height, 0x808080));
    std::this_thread::sleep_for(1s);
    const Bitmap page = Bitmap::textPage(setup.width, setup.height);
    window.show(page);
    std::this_thread::sleep_for(500ms);
    const Bitmap shown = Display(setup.viewer).grab(setup.left, setup.top, setup.width, setup.height);
    double sum = 0;
    for (std::size_t index = 0; index < page.pixels.size(); ++index) {
        const double error = luma(page.pixels[index]) - luma(shown.pixels[index]);
        sum += error * error;
    }
    return 10 * std::log10(255.0 * 255 * static_cast<double>(page.pixels.size()) / std::max(sum, 1e-9));
}

/// JSON has no NaN: a figure that nothing was measured for is null.
std::string number(double value, int decimals) {
    if (std::isnan(value)) {
        return "null";
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return text.data();
}

double secondsSinceEpoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

void print(const char* work, const Figures& figures) {
    std::printf(R"({"work": "%s", "median": %s, "p95": %s, "count": %zu, "shown": %.1f, "drawn": %.1f, )"
                R"("from": %.3f, "until": %.3f})"
                "\n",
                work, number(figures.percentile(50), 2).c_str(), number(figures.percentile(95), 2).c_str(),
                figures.delays.size(), figures.shown, figures.drawn, secondsSinceEpoch(figures.from),
                secondsSinceEpoch(std::chrono::system_clock::now()));
}

} // namespace

int main(int argc, char** argv) try {
    if (argc != 8 && argc != 10) {
        std::fprintf(stderr, "usage: %s HOST_DISPLAY VIEWER_DISPLAY LEFT TOP WIDTH HEIGHT WORK [X Y]\n", argv[0]);
        return 2;
    }
    const Setup setup{argv[1], argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]), std::stoi(argv[6])};
    const std::string work = argv[7];
    if (work == "small") {
        print("small", smallChange(setup));
    } else if (work == "key") {
        print("key", keyToEffect(setup));
    } else if (work == "scrolling") {
        print("scrolling", scrolling(setup));
    } else if (work == "film") {
        print("film", film(setup));
    } else if (work == "first" && argc == 10) {
        print("first", firstPicture(setup, std::stoi(argv[8]), std::stoi(argv[9])));
    } else if (work == "sharpness") {
        std::printf(R"({"work": "sharpness", "psnr": %.2f})"
                    "\n",
                    sharpness(setup));
    } else {
        std::fprintf(stderr, "unknown work %s\n", work.c_str());
        return 2;
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
