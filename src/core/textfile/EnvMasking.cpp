/*
 * Collects, in line order, the value range that EnvLineInfo marks for hiding on each .env line,
 * paired with the contents range of that line.
 */
#include "core/textfile/EnvMasking.h"

#include "core/textfile/EnvLineInfo.h"

namespace EnvMasking {

QList<EnvMaskSpan> masks(QStringView text)
{
    QList<EnvMaskSpan> result;
    EnvLineInfo::forEachLine(text, [&](const TextLines::Line &line, const EnvLineInfo &info) {
        if (const auto mask = info.maskRange())
            result.append(EnvMaskSpan{*mask, TextRange{line.start, line.contentLength()}});
    });
    return result;
}

} // namespace EnvMasking
