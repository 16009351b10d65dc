// Theme file bytes through the decoder and the per-file checks; the same bytes
// as colour text. Checks the outcome's shape, not only the absence of crashes.
#include "core/desktop/Theme.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fileName = QStringLiteral("fuzz.json");
    const Theme::FileOutcome outcome = Theme::fromFileData(bytes, fileName);
    if (outcome.theme) {
        if (!outcome.theme->id.startsWith(QLatin1StringView("custom.")) ||
            !outcome.theme->invalidColorFields().isEmpty() || !outcome.error.isEmpty())
            std::abort();
    } else if (!outcome.error.startsWith(fileName + QStringLiteral(" : "))) {
        std::abort();
    }

    const auto color = ThemeColor::fromHex(QString::fromUtf8(bytes));
    if (color) {
        for (double c : {color->red, color->green, color->blue, color->alpha}) {
            if (!(c >= 0 && c <= 1)) std::abort();
        }
    }
    return 0;
}
