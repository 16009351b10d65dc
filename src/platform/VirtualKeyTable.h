#pragma once

#include <QtGlobal>

#include <optional>

// The one fixed correspondence between the virtual key codes that shortcuts
// store (physical key positions) and Linux evdev key codes. The X server's key
// code of a position is its evdev code + 8.
namespace VirtualKeyTable {

// Evdev code of a virtual key code; none for a position the table does not know.
std::optional<quint32> evdevCode(quint32 virtualKey);
// Virtual key code of an evdev code; none for a key outside the table.
std::optional<quint32> virtualKey(quint32 evdevCode);
// True for the keys of the numeric keypad, which translate as with Num Lock on.
bool isKeypad(quint32 virtualKey);

constexpr quint32 xkbOffset = 8;

} // namespace VirtualKeyTable
