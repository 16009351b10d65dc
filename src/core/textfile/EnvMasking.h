#pragma once

#include "core/textfile/EnvMaskSpan.h"

#include <QList>
#include <QStringView>

// The value ranges of a .env text to hide behind masks.
namespace EnvMasking {

// Largest text, in UTF-8 bytes, that gets syntax colours. Masks are computed
// at any size: a large file must not show its secrets.
inline constexpr qsizetype maxBytes = 524288;

// One mask per line at most, in line order.
QList<EnvMaskSpan> masks(QStringView text);

} // namespace EnvMasking
