#include "platform/VirtualKeyTable.h"

#include <array>

namespace VirtualKeyTable {
namespace {

struct Entry {
    quint32 virtualKey;
    quint32 evdev;
    bool keypad = false;
};

// Every position a shortcut can name: letters, digits, punctuation, the
// function keys, the editing and arrow keys, the keypad. On ISO boards the
// key beside the left Shift is 10 and the key left of 1 is 50.
constexpr std::array entries{
    // Letters.
    Entry{0, 30},  // A
    Entry{1, 31},  // S
    Entry{2, 32},  // D
    Entry{3, 33},  // F
    Entry{4, 35},  // H
    Entry{5, 34},  // G
    Entry{6, 44},  // Z
    Entry{7, 45},  // X
    Entry{8, 46},  // C
    Entry{9, 47},  // V
    Entry{11, 48}, // B
    Entry{12, 16}, // Q
    Entry{13, 17}, // W
    Entry{14, 18}, // E
    Entry{15, 19}, // R
    Entry{16, 21}, // Y
    Entry{17, 20}, // T
    Entry{31, 24}, // O
    Entry{32, 22}, // U
    Entry{34, 23}, // I
    Entry{35, 25}, // P
    Entry{37, 38}, // L
    Entry{38, 36}, // J
    Entry{40, 37}, // K
    Entry{45, 49}, // N
    Entry{46, 50}, // M
    // Digits.
    Entry{18, 2},  // 1
    Entry{19, 3},  // 2
    Entry{20, 4},  // 3
    Entry{21, 5},  // 4
    Entry{23, 6},  // 5
    Entry{22, 7},  // 6
    Entry{26, 8},  // 7
    Entry{28, 9},  // 8
    Entry{25, 10}, // 9
    Entry{29, 11}, // 0
    // Punctuation.
    Entry{10, 86},  // ISO key beside the left Shift
    Entry{24, 13},  // =
    Entry{27, 12},  // -
    Entry{30, 27},  // ]
    Entry{33, 26},  // [
    Entry{39, 40},  // '
    Entry{41, 39},  // ;
    Entry{42, 43},  // backslash
    Entry{43, 51},  // ,
    Entry{44, 53},  // /
    Entry{47, 52},  // .
    Entry{50, 41},  // `
    Entry{93, 124}, // JIS yen
    Entry{94, 89},  // JIS underscore (ro)
    // Editing and navigation.
    Entry{36, 28},   // Return
    Entry{48, 15},   // Tab
    Entry{49, 57},   // Space
    Entry{51, 14},   // Backspace
    Entry{53, 1},    // Escape
    Entry{114, 110}, // Help / Insert
    Entry{115, 102}, // Home
    Entry{116, 104}, // Page Up
    Entry{117, 111}, // forward Delete
    Entry{119, 107}, // End
    Entry{121, 109}, // Page Down
    Entry{123, 105}, // left
    Entry{124, 106}, // right
    Entry{125, 108}, // down
    Entry{126, 103}, // up
    // Function keys.
    Entry{122, 59},  // F1
    Entry{120, 60},  // F2
    Entry{99, 61},   // F3
    Entry{118, 62},  // F4
    Entry{96, 63},   // F5
    Entry{97, 64},   // F6
    Entry{98, 65},   // F7
    Entry{100, 66},  // F8
    Entry{101, 67},  // F9
    Entry{109, 68},  // F10
    Entry{103, 87},  // F11
    Entry{111, 88},  // F12
    Entry{105, 183}, // F13
    Entry{107, 184}, // F14
    Entry{113, 185}, // F15
    Entry{106, 186}, // F16
    Entry{64, 187},  // F17
    Entry{79, 188},  // F18
    Entry{80, 189},  // F19
    Entry{90, 190},  // F20
    // Keypad.
    Entry{65, 83, true},  // .
    Entry{67, 55, true},  // *
    Entry{69, 78, true},  // +
    Entry{71, 69, true},  // Clear / Num Lock
    Entry{75, 98, true},  // /
    Entry{76, 96, true},  // Enter
    Entry{78, 74, true},  // -
    Entry{81, 117, true}, // =
    Entry{82, 82, true},  // 0
    Entry{83, 79, true},  // 1
    Entry{84, 80, true},  // 2
    Entry{85, 81, true},  // 3
    Entry{86, 75, true},  // 4
    Entry{87, 76, true},  // 5
    Entry{88, 77, true},  // 6
    Entry{89, 71, true},  // 7
    Entry{91, 72, true},  // 8
    Entry{92, 73, true},  // 9
    Entry{95, 95, true},  // JIS keypad comma
};

// Each position and each evdev code appears once, so both directions agree.
constexpr bool isOneToOne()
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[i].virtualKey == entries[j].virtualKey ||
                entries[i].evdev == entries[j].evdev)
                return false;
    return true;
}
static_assert(isOneToOne());

// Direct lookup both ways; the codes are small.
struct Index {
    std::array<qint16, 128> toEvdev{};
    std::array<qint16, 256> toVirtual{};
    std::array<bool, 128> keypad{};

    constexpr Index()
    {
        toEvdev.fill(-1);
        toVirtual.fill(-1);
        for (const Entry &e : entries) {
            toEvdev[e.virtualKey] = qint16(e.evdev);
            toVirtual[e.evdev] = qint16(e.virtualKey);
            keypad[e.virtualKey] = e.keypad;
        }
    }
};

constexpr Index index;

} // namespace

std::optional<quint32> evdevCode(quint32 virtualKey)
{
    if (virtualKey >= index.toEvdev.size() || index.toEvdev[virtualKey] < 0) return std::nullopt;
    return quint32(index.toEvdev[virtualKey]);
}

std::optional<quint32> virtualKey(quint32 evdevCode)
{
    if (evdevCode >= index.toVirtual.size() || index.toVirtual[evdevCode] < 0) return std::nullopt;
    return quint32(index.toVirtual[evdevCode]);
}

bool isKeypad(quint32 virtualKey)
{
    return virtualKey < index.keypad.size() && index.keypad[virtualKey];
}

} // namespace VirtualKeyTable
