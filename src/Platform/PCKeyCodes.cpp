/*
 * Translates key numbers in both directions by searching one table from its start. The table pairs
 * each usage with the kernel's code, and both functions add X's offset to that code as they go, so
 * the two directions cannot drift apart. A number without an entry gives nothing, which callers
 * have to expect.
 */
#include "Platform/PCKeyCodes.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <iterator>

namespace Platform::PCKeyCodes {
namespace {

struct Key {
    std::uint16_t usage;
    // Kept without X's offset. The sum with the offset must still fit 8 bits, so a code above 247
    // has no place here; the highest in the table, KEY_F24, is 194 and becomes 202.
    std::uint8_t kernelCode;
};

// X numbers keys as the kernel does, from 8 up.
constexpr std::uint32_t keyCodeOffset = 8;

// In order of usage, so that the code which 49 and 50 share is read back as 49. The power key is left out on purpose.
// clang-format off
constexpr Key keys[] = {
    {4, KEY_A}, {5, KEY_B}, {6, KEY_C}, {7, KEY_D}, {8, KEY_E}, {9, KEY_F}, {10, KEY_G}, {11, KEY_H}, {12, KEY_I},
    {13, KEY_J}, {14, KEY_K}, {15, KEY_L}, {16, KEY_M}, {17, KEY_N}, {18, KEY_O}, {19, KEY_P}, {20, KEY_Q}, {21, KEY_R},
    {22, KEY_S}, {23, KEY_T}, {24, KEY_U}, {25, KEY_V}, {26, KEY_W}, {27, KEY_X}, {28, KEY_Y}, {29, KEY_Z}, {30, KEY_1},
    {31, KEY_2}, {32, KEY_3}, {33, KEY_4}, {34, KEY_5}, {35, KEY_6}, {36, KEY_7}, {37, KEY_8}, {38, KEY_9}, {39, KEY_0},
    {40, KEY_ENTER}, {41, KEY_ESC}, {42, KEY_BACKSPACE}, {43, KEY_TAB}, {44, KEY_SPACE}, {45, KEY_MINUS},
    {46, KEY_EQUAL}, {47, KEY_LEFTBRACE}, {48, KEY_RIGHTBRACE}, {49, KEY_BACKSLASH}, {50, KEY_BACKSLASH},
    {51, KEY_SEMICOLON}, {52, KEY_APOSTROPHE}, {53, KEY_GRAVE}, {54, KEY_COMMA}, {55, KEY_DOT}, {56, KEY_SLASH},
    {57, KEY_CAPSLOCK}, {58, KEY_F1}, {59, KEY_F2}, {60, KEY_F3}, {61, KEY_F4}, {62, KEY_F5}, {63, KEY_F6},
    {64, KEY_F7}, {65, KEY_F8}, {66, KEY_F9}, {67, KEY_F10}, {68, KEY_F11}, {69, KEY_F12}, {70, KEY_SYSRQ},
    {71, KEY_SCROLLLOCK}, {72, KEY_PAUSE}, {73, KEY_INSERT}, {74, KEY_HOME}, {75, KEY_PAGEUP}, {76, KEY_DELETE},
    {77, KEY_END}, {78, KEY_PAGEDOWN}, {79, KEY_RIGHT}, {80, KEY_LEFT}, {81, KEY_DOWN}, {82, KEY_UP}, {83, KEY_NUMLOCK},
    {84, KEY_KPSLASH}, {85, KEY_KPASTERISK}, {86, KEY_KPMINUS}, {87, KEY_KPPLUS}, {88, KEY_KPENTER}, {89, KEY_KP1},
    {90, KEY_KP2}, {91, KEY_KP3}, {92, KEY_KP4}, {93, KEY_KP5}, {94, KEY_KP6}, {95, KEY_KP7}, {96, KEY_KP8},
    {97, KEY_KP9}, {98, KEY_KP0}, {99, KEY_KPDOT}, {100, KEY_102ND}, {101, KEY_COMPOSE}, {103, KEY_KPEQUAL},
    {104, KEY_F13}, {105, KEY_F14}, {106, KEY_F15}, {107, KEY_F16}, {108, KEY_F17}, {109, KEY_F18}, {110, KEY_F19},
    {111, KEY_F20}, {112, KEY_F21}, {113, KEY_F22}, {114, KEY_F23}, {115, KEY_F24}, {116, KEY_OPEN}, {117, KEY_HELP},
    {118, KEY_PROPS}, {119, KEY_FRONT}, {120, KEY_STOP}, {121, KEY_AGAIN}, {122, KEY_UNDO}, {123, KEY_CUT},
    {124, KEY_COPY}, {125, KEY_PASTE}, {126, KEY_FIND}, {127, KEY_MUTE}, {128, KEY_VOLUMEUP}, {129, KEY_VOLUMEDOWN},
    {133, KEY_KPCOMMA}, {135, KEY_RO}, {136, KEY_KATAKANAHIRAGANA}, {137, KEY_YEN}, {138, KEY_HENKAN},
    {139, KEY_MUHENKAN}, {140, KEY_KPJPCOMMA}, {144, KEY_HANGEUL}, {145, KEY_HANJA}, {146, KEY_KATAKANA},
    {147, KEY_HIRAGANA}, {148, KEY_ZENKAKUHANKAKU}, {224, KEY_LEFTCTRL}, {225, KEY_LEFTSHIFT}, {226, KEY_LEFTALT},
    {227, KEY_LEFTMETA}, {228, KEY_RIGHTCTRL}, {229, KEY_RIGHTSHIFT}, {230, KEY_RIGHTALT}, {231, KEY_RIGHTMETA},
};
// clang-format on

} // namespace

// Usage 4 finds KEY_A, which is 30, and gives 38. Usage 102 falls in a gap of the table and gives
// nothing.
std::optional<std::uint8_t> keyCode(std::uint16_t hidUsage) {
    const Key* key = std::ranges::find(keys, hidUsage, &Key::usage);
    return key == std::end(keys) ? std::nullopt : std::optional<std::uint8_t>(key->kernelCode + keyCodeOffset);
}

// Undoes `keyCode` except for the shared code: usage 50 becomes 43 + 8 = 51, and 51 comes back as
// 49.
std::optional<std::uint16_t> hidUsage(std::uint32_t keyCode) {
    // Adds the offset to the table's side instead of taking it from the argument, which is
    // unsigned and would wrap around below 8. The comparison is made at full width, so 294 is not
    // mistaken for 38, its low byte.
    const Key* key = std::ranges::find(keys, keyCode, [](Key each) { return each.kernelCode + keyCodeOffset; });
    return key == std::end(keys) ? std::nullopt : std::optional(key->usage);
}

} // namespace Platform::PCKeyCodes
