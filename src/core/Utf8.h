#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Utf8 {

// Strict decoding: a leading byte-order mark is kept as U+FEFF; overlong
// forms, surrogates and truncated sequences fail.
std::optional<QString> decodeStrict(QByteArrayView bytes);

// Encodes UTF-16 as UTF-8, a lone surrogate becoming U+FFFD.
void append(QByteArray &out, QStringView text);
QByteArray encode(QStringView text);

// Number of UTF-8 bytes of the text (a lone surrogate counts as U+FFFD, 3 bytes).
qsizetype byteLength(QStringView text);

} // namespace Utf8
