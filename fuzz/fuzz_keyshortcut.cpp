// Stored shortcut bytes through the JSON decoder. A decoded shortcut must
// encode to the compact form and decode back to itself, and its label and
// validation must hold for any code and mask.
#include "core/desktop/KeyShortcut.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto shortcut = KeyShortcut::fromJson(bytes);
    if (!shortcut) return 0;
    const QByteArray json = shortcut->toJson();
    if (KeyShortcut::fromJson(json) != shortcut) std::abort();
    const QString label = shortcut->label(std::nullopt);
    if (label.isEmpty() || !label.startsWith(shortcut->modifiers.symbols())) std::abort();
    if (shortcut->problem() == KeyShortcut::Problem::needsModifier &&
        (shortcut->modifiers.rawValue & 0x1900u) != 0)
        std::abort();
    return 0;
}
