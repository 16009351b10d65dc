#pragma once

#include <QLatin1StringView>

// How a text file was stored: its line ending and whether it began with the
// UTF-8 byte-order mark.
struct TextFileFormat {
    enum class LineEnding : quint8 { lf, crlf };

    LineEnding lineEnding = LineEnding::lf;
    bool hasBOM = false;

    static QLatin1StringView lineEndingName(LineEnding ending)
    {
        return ending == LineEnding::crlf ? QLatin1StringView("crlf") : QLatin1StringView("lf");
    }

    friend constexpr bool operator==(const TextFileFormat &, const TextFileFormat &) = default;
};
