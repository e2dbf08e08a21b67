#include "Platform/Linux/Screen/RandR.h"

#include "Base/Bytes.h"
#include "Base/Numbers.h"

#include <xcb/randr.h>

#include <algorithm>
#include <span>

namespace Platform {
namespace {

using Resources = xcb_randr_get_screen_resources_current_reply_t;

constexpr std::uint16_t quarterTurns = XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270;

/// One of a reply's lists, given XCB's pair of functions for it.
template <typename Reply>
auto listOf(const Reply& reply, auto items, auto length) {
    return std::span(items(&reply), static_cast<std::size_t>(length(&reply)));
}

double refreshRate(const xcb_randr_mode_info_t& mode) {
    double lines = mode.vtotal;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) {
        lines *= 2;
    }
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) {
        lines /= 2;
    }
    return mode.htotal > 0 && lines > 0 ? mode.dot_clock / (mode.htotal * lines) : 0;
}

OutputMode describeMode(const Resources& resources, xcb_randr_mode_t id, std::uint16_t rotation) {
    const auto modes = listOf(resources, xcb_randr_get_screen_resources_current_modes,
                              xcb_randr_get_screen_resources_current_modes_length);
    const auto mode = std::ranges::find(modes, id, &xcb_randr_mode_info_t::id);
    if (mode == modes.end()) {
        return {.id = id};
    }
    const bool isTurned = (rotation & quarterTurns) != 0;
    return {id, {isTurned ? mode->height : mode->width, isTurned ? mode->width : mode->height}, refreshRate(*mode)};
}

std::optional<Output> readOutput(const XConnection& x, const Resources& resources, xcb_randr_output_t handle) {
    const auto info = x.call(xcb_randr_get_output_info, xcb_randr_get_output_info_reply, handle, XCB_CURRENT_TIME);
    if (!info || info->crtc == XCB_NONE) {
        return std::nullopt;
    }
    const auto crtc = x.call(xcb_randr_get_crtc_info, xcb_randr_get_crtc_info_reply, info->crtc, XCB_CURRENT_TIME);
    if (!crtc || crtc->mode == XCB_NONE) {
        return std::nullopt;
    }
    const auto name = listOf(*info, xcb_randr_get_output_info_name, xcb_randr_get_output_info_name_length);
    const auto driven = listOf(*crtc, xcb_randr_get_crtc_info_outputs, xcb_randr_get_crtc_info_outputs_length);
    Output output{
        .connector = {name.begin(), name.end()},
        .handle = handle,
        .crtc = info->crtc,
        .crtcOutputs = {driven.begin(), driven.end()},
        .area = {crtc->x, crtc->y, crtc->width, crtc->height},
        .rotation = crtc->rotation,
        .mode = describeMode(resources, crtc->mode, crtc->rotation),
    };
    for (const auto id : listOf(*info, xcb_randr_get_output_info_modes, xcb_randr_get_output_info_modes_length)) {
        output.modes.push_back(describeMode(resources, id, crtc->rotation));
    }
    return output;
}

/// The text of the descriptor that an EDID block tags as the product's name.
std::string productName(std::string_view edid) {
    constexpr std::size_t descriptorSize = 18;
    constexpr std::string_view nameTag{"\0\0\0\xFC\0", 5};
    for (const std::size_t offset : {54, 72, 90, 108}) {
        if (edid.size() >= offset + descriptorSize && edid.substr(offset).starts_with(nameTag)) {
            const std::string_view field = edid.substr(offset + nameTag.size(), descriptorSize - nameTag.size());
            std::string name(field.begin(), std::ranges::find_if(field, [](char c) { return c < ' ' || c > '~'; }));
            return name.erase(name.find_last_not_of(' ') + 1);
        }
    }
    return {};
}

} // namespace

ScreenArea ScreenArea::intersected(const ScreenArea& other) const {
    const int left = std::max(x, other.x);
    const int top = std::max(y, other.y);
    return {left, top, std::min(right(), other.right()) - left, std::min(bottom(), other.bottom()) - top};
}

std::uint32_t Output::displayID() const {
    // FNV-1a. Viewers store these identifiers, so the function must stay.
    std::uint32_t hash = 2'166'136'261;
    for (const char character : connector) {
        hash = (hash ^ static_cast<std::uint8_t>(character)) * 16'777'619;
    }
    return std::max<std::uint32_t>(hash, 1);
}

double Output::rotationDegrees() const {
    if (rotation & XCB_RANDR_ROTATION_ROTATE_90) {
        return 90;
    }
    if (rotation & XCB_RANDR_ROTATION_ROTATE_180) {
        return 180;
    }
    return rotation & XCB_RANDR_ROTATION_ROTATE_270 ? 270 : 0;
}

RandR::RandR(const XConnection& connection) : x_(connection) {
    const xcb_query_extension_reply_t* extension = x_.extension(xcb_randr_id);
    if (!extension) {
        return;
    }
    const auto version = x_.call(xcb_randr_query_version, xcb_randr_query_version_reply, 1, 3);
    if (version && version->minor_version >= 3) {
        firstEvent_ = extension->first_event;
        xcb_randr_select_input(x_.get(), x_.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
}

bool RandR::isChange(const xcb_generic_event_t& event) const {
    const int type = eventType(event);
    return firstEvent_ &&
           (type == *firstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == *firstEvent_ + XCB_RANDR_NOTIFY);
}

std::vector<Output> RandR::outputs() const {
    XReply<Resources> resources;
    if (firstEvent_) {
        resources =
            x_.call(xcb_randr_get_screen_resources_current, xcb_randr_get_screen_resources_current_reply, x_.root());
    }
    if (!resources || resources->num_outputs == 0) {
        const Base::PixelSize size = screenSize();
        const Output whole{.connector = "Screen", .area = {0, 0, size.width, size.height}, .mode = {.size = size}};
        return whole.area.isEmpty() ? std::vector<Output>{} : std::vector{whole};
    }
    const auto primary = x_.call(xcb_randr_get_output_primary, xcb_randr_get_output_primary_reply, x_.root());
    std::vector<Output> result;
    for (const xcb_randr_output_t handle : listOf(*resources, xcb_randr_get_screen_resources_current_outputs,
                                                  xcb_randr_get_screen_resources_current_outputs_length)) {
        if (std::optional<Output> output = readOutput(x_, *resources, handle)) {
            result.insert(primary && primary->output == handle ? result.begin() : result.end(), std::move(*output));
        }
    }
    return result;
}

std::string RandR::monitorName(const Output& output) const {
    if (output.crtc == XCB_NONE) {
        return output.connector;
    }
    constexpr std::uint32_t edidWords = 32;
    const auto edid = x_.call(xcb_randr_get_output_property, xcb_randr_get_output_property_reply, output.handle,
                              x_.atom("EDID"), XCB_ATOM_ANY, 0, edidWords, false, false);
    std::string name;
    if (edid) {
        name = productName(
            Base::asText(listOf(*edid, xcb_randr_get_output_property_data, xcb_randr_get_output_property_data_length)));
    }
    return name.empty() ? output.connector : name;
}

Base::PixelSize RandR::screenSize() const {
    const auto geometry = x_.call(xcb_get_geometry, xcb_get_geometry_reply, x_.root());
    return geometry ? Base::PixelSize{geometry->width, geometry->height} : Base::PixelSize{};
}

bool RandR::arrange(const std::vector<Output>& outputs, Base::PixelSize screenSize) const {
    if (!firstEvent_) {
        return false;
    }
    const Base::Hold exclusive = grabServer(x_);
    const std::vector<Output> formerOutputs = this->outputs();
    const Base::PixelSize formerSize = this->screenSize();
    if (apply(outputs, screenSize)) {
        return true;
    }
    std::ignore = apply(formerOutputs, formerSize);
    return false;
}

bool RandR::apply(const std::vector<Output>& outputs, Base::PixelSize size) const {
    // Outputs must lie within the screen at every step, so it grows first and shrinks last.
    const Base::PixelSize former = screenSize();
    if (!resizeScreen({std::max(former.width, size.width), std::max(former.height, size.height)})) {
        return false;
    }
    // The server leaves alone a CRTC that is given what it has.
    const bool areAllSet = std::ranges::all_of(outputs, [this](const Output& output) {
        const auto reply = x_.call(xcb_randr_set_crtc_config, xcb_randr_set_crtc_config_reply, output.crtc,
                                   XCB_CURRENT_TIME, XCB_CURRENT_TIME, output.area.x, output.area.y, output.mode.id,
                                   output.rotation, output.crtcOutputs.size(), output.crtcOutputs.data());
        return reply && reply->status == XCB_RANDR_SET_CONFIG_SUCCESS;
    });
    return areAllSet && resizeScreen(size);
}

bool RandR::resizeScreen(Base::PixelSize size) const {
    if (size == screenSize()) {
        return true;
    }
    // Programs work out their text size from pixels per millimetre, which therefore must not change.
    const xcb_screen_t& screen = x_.screen();
    const auto millimetres = [](int pixels, double formerMillimetres, int formerPixels) {
        return std::max(1U, Base::rounded<std::uint32_t>(pixels * formerMillimetres / formerPixels));
    };
    return x_.succeeded(xcb_randr_set_screen_size_checked(
        x_.get(), x_.root(), static_cast<std::uint16_t>(size.width), static_cast<std::uint16_t>(size.height),
        millimetres(size.width, screen.width_in_millimeters, screen.width_in_pixels),
        millimetres(size.height, screen.height_in_millimeters, screen.height_in_pixels)));
}

Base::Hold grabServer(const XConnection& connection) {
    xcb_grab_server(connection.get());
    return Base::Hold([&connection] {
        xcb_ungrab_server(connection.get());
        connection.flush();
    });
}

} // namespace Platform
