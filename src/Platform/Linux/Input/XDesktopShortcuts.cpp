#include "Platform/Linux/Input/XDesktopShortcuts.h"

#include "Platform/Linux/Input/XKeyStrokes.h"

#include <gio/gio.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace Platform {
namespace {

/// A setting of a desktop that holds the accelerators of one of its actions.
struct DeclaredShortcut {
    DesktopAction action;
    /// As the desktop's window manager calls itself.
    std::string_view windowManager;
    const char* schema;
    const char* key;
};

constexpr DeclaredShortcut declarations[] = {
    {DesktopAction::toggleOverview, "GNOME Shell", "org.gnome.shell.keybindings", "toggle-overview"},
    {DesktopAction::toggleNotificationList, "GNOME Shell", "org.gnome.shell.keybindings", "toggle-message-tray"},
};

// In the names that accelerators give them.
constexpr std::pair<std::string_view, xkb_keysym_t> modifierKeys[] = {
    {"Shift", XKB_KEY_Shift_L},     {"Control", XKB_KEY_Control_L}, {"Ctrl", XKB_KEY_Control_L},
    {"Primary", XKB_KEY_Control_L}, {"Alt", XKB_KEY_Alt_L},         {"Mod1", XKB_KEY_Alt_L},
    {"Super", XKB_KEY_Super_L},     {"Mod4", XKB_KEY_Super_L},      {"Hyper", XKB_KEY_Hyper_L},
    {"Meta", XKB_KEY_Meta_L},
};

std::optional<std::string> windowManagerName(const XConnection& x) {
    const auto check = x.numberProperty(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"));
    return check ? x.property(*check, x.atom("_NET_WM_NAME")) : std::nullopt;
}

/// Nothing when the desktop's settings lack the schema, which asking for it regardless would abort.
std::vector<std::string> stringsSetting(const char* schemaID, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    const Base::CHandle<GSettingsSchema, g_settings_schema_unref> schema(
        source ? g_settings_schema_source_lookup(source, schemaID, /*recursive=*/TRUE) : nullptr);
    if (!schema || !g_settings_schema_has_key(schema.get(), key)) {
        return {};
    }
    const Base::CHandle<GSettings, g_object_unref> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    const Base::CHandle<gchar*, g_strfreev> values(g_settings_get_strv(settings.get(), key));
    std::vector<std::string> strings;
    for (gchar** value = values.get(); value && *value; ++value) {
        strings.emplace_back(*value);
    }
    return strings;
}

/// The symbols of the keys that `accelerator` holds, modifiers first: "<Super>s" holds Super_L and s.
std::optional<std::vector<xkb_keysym_t>> symbols(std::string_view accelerator) {
    std::vector<xkb_keysym_t> symbols;
    while (accelerator.starts_with('<')) {
        const std::size_t end = accelerator.find('>');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view name = accelerator.substr(1, end - 1);
        const auto modifier = std::ranges::find(modifierKeys, name, &std::pair<std::string_view, xkb_keysym_t>::first);
        if (modifier == std::end(modifierKeys)) {
            return std::nullopt;
        }
        symbols.push_back(modifier->second);
        accelerator.remove_prefix(end + 1);
    }
    const xkb_keysym_t key = xkb_keysym_from_name(std::string(accelerator).c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (key == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    symbols.push_back(key);
    return symbols;
}

} // namespace

std::vector<std::string> declaredShortcuts(const XConnection& x, DesktopAction action) {
    const std::optional<std::string> windowManager = windowManagerName(x);
    for (const DeclaredShortcut& declared : declarations) {
        if (declared.action == action && windowManager == declared.windowManager) {
            return stringsSetting(declared.schema, declared.key);
        }
    }
    return {};
}

std::optional<std::vector<xcb_keycode_t>> shortcutKeys(const XConnection& x, std::string_view accelerator) {
    const auto held = symbols(accelerator);
    return held ? XKeyStrokes::plainKeys(x, *held) : std::nullopt;
}

} // namespace Platform
