/*
 * Builds the page about this computer: a card with status, controls and permissions, and below it
 * the devices that may control it. The parts that change are wrapped in `following`, which pairs a
 * function that reads the model with one that builds widgets from the value read. The builders
 * keep references to the context and the model, so both must outlive the page.
 */
#include "Cavuno/Views/Sharing/ShareView.h"

#include "Base/Strings.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Sharing/HostRows.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Text.h"

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;
using WimbraKit::ApprovedDevice;
using WimbraKit::HostPermission;

constexpr int cardSpacing = 14;

// Gives one row to each missing permission and ends with a summary row, which is there even when
// nothing is missing. Two missing permissions make three rows.
QWidget* permissionRows(const ShellContext& context, const WimbraKit::HostPermissions& permissions) {
    Stack* rows = column({.spacing = cardSpacing});
    for (const HostPermission permission : permissions.missing()) {
        // The permission is copied because the loop variable is gone by the time the button is
        // clicked. The context is held by reference and has to live as long as the button.
        const auto request = [&context, permission] { context.model.requestPermission(permission); };
        rows->add(row({}, {
                              label("exclamationmark.circle.fill", localized("Missing {}", title(permission)), {},
                                    Colors::danger),
                              spacer(),
                              withHint(reason(permission), button(localized("Open Settings"), request)),
                          }));
    }
    rows->add(row({}, {
                          label(permissions.missing().empty() ? "checkmark.shield" : "shield", permissions.summary(),
                                {.color = Colors::secondary}),
                          spacer(),
                          keepingFocus("review", button(localized("Review…"), context.opening(Scene::permissions))),
                      }));
    return rows;
}

QWidget* sharingCard(const ShellContext& context) {
    HostModel& model = context.model;
    return column({.spacing = cardSpacing, .padding = 16, .surface = tile(20)},
                  {
                      row({.spacing = 12},
                          {
                              statusLineView(model, Fonts::headline),
                              spacer(),
                              primaryButton(localized("Pair a Device…"), context.opening(Scene::pair),
                                            {.size = ControlSize::large, .symbol = "plus"}),
                          }),
                      controllerRow(model),
                      sharedDisplayLine(model),
                      hostNotices(model, Fonts::body, cardSpacing),
                      divider(),
                      following([&model] { return model.permissions(); },
                                [&context](const auto& permissions) { return permissionRows(context, permissions); }),
                  });
}

// Tells three cases apart: no value gives no widget, an empty list gives a line of text, and
// otherwise the devices get a row each. Keep the first check ahead of the second, which reads
// through the optional.
QWidget* deviceList(HostModel& model, const std::optional<std::vector<ApprovedDevice>>& devices) {
    if (!devices) {
        return nullptr;
    }
    if (devices->empty()) {
        return secondaryText(localized("None yet."));
    }
    Stack* list = column({.spacing = 0, .surface = tile(16)});
    for (const ApprovedDevice& device : *devices) {
        // The divider goes above a row, and the first row gets none because the list is still
        // empty then. Three devices thus have two dividers, indented by 56 on the left.
        list->add(
            {list->isEmpty() ? nullptr : padded({56, 0, 0, 0}, divider()), padded({12, 10}, deviceRow(model, device))});
    }
    return list;
}

} // namespace

QWidget* shareView(const ShellContext& context) {
    HostModel& model = context.model;
    Stack* devices = column({.spacing = 12},
                            {
                                heading(text(localized("Can Control This Mac"), {.font = Fonts::title3.semibold()})),
                                following([&model] { return knownDevices(model); },
                                          [&model](const auto& approved) { return deviceList(model, approved); }),
                                trustListNotice(model),
                            });
    QWidget* view = scrolling(column({.spacing = 32, .padding = {20, 0, 20, 20}}, {sharingCard(context), devices}));
    // This takes the finished page, so it comes after the page is put together.
    keepPermissionsFresh(view, model);
    return view;
}

} // namespace Cavuno
