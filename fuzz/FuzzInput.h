#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Turns fuzz bytes into a text. A first byte with the low bit set reads the
// rest as raw UTF-16 code units (lone surrogates included); otherwise the rest
// is UTF-8 (invalid sequences become U+FFFD).
inline QString fuzzText(const uint8_t *data, size_t size)
{
    if (size == 0) return QString();
    if (data[0] & 1) {
        QString s;
        s.resize(qsizetype((size - 1) / 2));
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
        return s;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
}
