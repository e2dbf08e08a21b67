#include "Platform/Linux/Screen/X11ScreenCapture.h"

#include "Base/Log.h"
#include "Base/Strings.h"
#include "Platform/Linux/Screen/ScreenGrabber.h"
#include "Platform/Linux/Screen/WindowMasks.h"
#include "Platform/Linux/Video/PixelConverter.h"
#include "Platform/Picture.h"

#include <xcb/damage.h>

#include <algorithm>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "capture"};

std::optional<ScreenArea> findArea(const RandR& randr, std::uint32_t display) {
    const std::vector<Output> outputs = randr.outputs();
    const auto found = std::ranges::find(outputs, display, &Output::displayID);
    return found == outputs.end() ? std::nullopt : std::optional(found->area);
}

std::runtime_error displayGone() {
    return std::runtime_error(Base::localized("The display is no longer connected."));
}

/// The display's area, which must be large enough for images of `size`.
ScreenArea requireArea(const RandR& randr, std::uint32_t display, Base::PixelSize size) {
    const std::optional<ScreenArea> area = findArea(randr, display);
    if (!area) {
        throw displayGone();
    }
    if (size.width < 2 || size.height < 2 || size.width > area->width || size.height > area->height) {
        throw std::runtime_error(Base::localized("The display has changed its size."));
    }
    return *area;
}

/// Learns from the DAMAGE extension which rows were drawn on, and copies and converts only those.
class X11ScreenStream final : public ScreenStream {
public:
    X11ScreenStream(const std::string& displayName, std::uint32_t display, Base::PixelSize size,
                    std::shared_ptr<const ExcludedWindows> excluded)
        : x_(displayName),
          randr_(x_),
          display_(display),
          area_(requireArea(randr_, display, size)),
          openedSize_(area_.size()),
          grabber_(x_, openedSize_),
          converter_(area_.width, area_.height, size.width, size.height),
          excluded_(std::move(excluded)) {
        const xcb_query_extension_reply_t* extension = x_.extension(xcb_damage_id);
        if (!extension || !x_.call(xcb_damage_query_version, xcb_damage_query_version_reply, 1, 1)) {
            throw std::runtime_error(Base::localized("The X server lacks the DAMAGE extension."));
        }
        damageEvent_ = extension->first_event + XCB_DAMAGE_NOTIFY;
    }

    ~X11ScreenStream() override { close(); }

    Base::Executor& executor() override { return thread_; }

    void start(Handlers handlers) override {
        thread_.post([this, handlers = std::move(handlers)] {
            handlers_ = handlers;
            // At this level each report says where it is, so that drawing on another display wakes nobody but us.
            xcb_damage_create(x_.get(), damage_, x_.root(), XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
            x_.flush();
            eventWatch_ = thread_.watch(x_.descriptor(), [this] { report(); });
            addDamage(area_);
            report();
        });
    }

    const VideoImage* grab() override {
        readEvents();
        isChangeReported_ = false;
        const bool isUpToDate = !failure_ && area_.size() == openedSize_ && update();
        // The round trips may have taken events off the socket, where the watch would never see them.
        laterReport_ = thread_.postAfter(0s, [this] { report(); });
        return isUpToDate ? &converter_.image() : nullptr;
    }

    void close() override {
        thread_.stop();
        fallSilent();
    }

private:
    void readEvents() {
        for (bool isRearranged = true; std::exchange(isRearranged, false);) {
            x_.dispatchEvents([&](const xcb_generic_event_t& event) {
                if (eventType(event) == damageEvent_) {
                    const xcb_rectangle_t& area = reinterpret_cast<const xcb_damage_notify_event_t&>(event).area;
                    addDamage({area.x, area.y, area.width, area.height});
                }
                isRearranged = isRearranged || randr_.isChange(event);
            });
            if (isRearranged) {
                followDisplay();
            }
        }
        if (x_.isBroken()) {
            failure_ = std::make_exception_ptr(std::runtime_error(Base::localized("The X server has gone away.")));
        }
    }

    void followDisplay() {
        if (const std::optional<ScreenArea> area = findArea(randr_, display_)) {
            area_ = *area;
            addDamage(area_);
        } else {
            failure_ = std::make_exception_ptr(displayGone());
        }
    }

    void addDamage(const ScreenArea& damaged) {
        if (const ScreenArea inside = damaged.intersected(area_); !inside.isEmpty()) {
            damagedRows_ = damagedRows_.united({inside.y - area_.y, inside.bottom() - area_.y});
        }
    }

    void report() {
        readEvents();
        if (!handlers_.onStop) {
            return;
        }
        if (failure_) {
            const auto onStop = std::move(handlers_.onStop);
            fallSilent();
            onStop(failure_);
        } else if (!damagedRows_.isEmpty() && area_.size() == openedSize_ && !std::exchange(isChangeReported_, true)) {
            handlers_.onChange();
        }
    }

    void fallSilent() {
        handlers_ = {};
        eventWatch_.release();
        laterReport_.release();
        maskTimer_.release();
    }

    /// Brings the image up to date with the screen.
    bool update() {
        Base::StageClock stages;
        // No window may move between our asking where it is and our copying the pixels.
        const std::vector<xcb_window_t> windows = excluded_->all();
        Base::Hold exclusive = windows.empty() ? Base::Hold() : grabServer(x_);
        updateMasks(windows);

        const RowRange rows = std::exchange(damagedRows_, {});
        if (rows.isEmpty()) {
            return true;
        }
        // From here on, drawing is reported anew; whatever was drawn before has been reported, or is about to be.
        xcb_damage_subtract(x_.get(), damage_, XCB_NONE, XCB_NONE);
        // Each band is blacked out and converted while the server copies the next.
        const auto convert = [this](int top, int bottom) {
            const ScreenArea band{0, top, openedSize_.width, bottom - top};
            for (const WindowMasks::Mask& mask : masks_.masks()) {
                grabber_.blackOut(
                    ScreenArea{mask.area.x - area_.x, mask.area.y - area_.y, mask.area.width, mask.area.height}
                        .intersected(band));
            }
            converter_.convert(grabber_.pixels(), top, bottom);
        };
        if (!grabber_.grab(area_, rows.top, std::min(rows.bottom, openedSize_.height), convert)) {
            refused();
            return false;
        }
        exclusive.release();
        refusals_ = 0;
        if (stages.isRunning()) {
            // The bands are converted while the server copies the next, so the capture includes the conversion.
            logger.debug("Stages: capture {:.2f} ms", stages.lap());
        }
        return true;
    }

    /// A mode switch that we have yet to hear of explains one refusal, but not a row of them.
    void refused() {
        constexpr int mostRefusals = 5;
        addDamage(area_);
        if (++refusals_ > mostRefusals) {
            failure_ = std::make_exception_ptr(std::runtime_error(Base::localized("The screen could not be read.")));
        }
    }

    void updateMasks(const std::vector<xcb_window_t>& windows) {
        for (const ScreenArea& area : masks_.update(x_, windows, thread_.now())) {
            addDamage(area);
        }
        if (const std::optional<Base::Instant> expiry = masks_.nextExpiry()) {
            maskTimer_ = thread_.postAt(*expiry, [this] {
                addDamage(area_);
                report();
            });
        }
    }

    XConnection x_;
    RandR randr_;
    const std::uint32_t display_;
    ScreenArea area_;
    const Base::PixelSize openedSize_;
    ScreenGrabber grabber_;
    PixelConverter converter_;
    const std::shared_ptr<const ExcludedWindows> excluded_;
    WindowMasks masks_;

    const xcb_damage_damage_t damage_ = xcb_generate_id(x_.get());
    int damageEvent_ = 0;
    RowRange damagedRows_;
    bool isChangeReported_ = false;
    int refusals_ = 0;
    std::exception_ptr failure_;
    Handlers handlers_;

    Base::Hold eventWatch_;
    Base::Hold laterReport_;
    Base::Hold maskTimer_;
    Base::EventThread thread_{"wimbra.capture"};
};

} // namespace

X11ScreenCapture::X11ScreenCapture(std::string displayName)
    : displayName_(std::move(displayName)), excluded_(std::make_shared<ExcludedWindows>()) {}

std::unique_ptr<ScreenStream> X11ScreenCapture::open(std::uint32_t display, Base::PixelSize size) {
    return std::make_unique<X11ScreenStream>(displayName_, display, size, excluded_);
}

Base::Hold X11ScreenCapture::exclude(std::uintptr_t window) {
    const auto id = static_cast<xcb_window_t>(window);
    excluded_->add(id);
    return Base::Hold([excluded = excluded_, id] { excluded->remove(id); });
}

} // namespace Platform
