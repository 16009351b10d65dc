#pragma once

#include <QLatin1StringView>

// How a text file was stored: its line ending and whether it began with the
// UTF-8 byte-order mark. Decoding gives lf or crlf only: the text of a file
// with lone CRs keeps them, so that it encodes back as it was; cr is for
// writing a text whose line breaks are all LFs.
struct TextFileFormat {
    enum class LineEnding : quint8 { lf, crlf, cr };

    LineEnding lineEnding = LineEnding::lf;
    bool hasBom = false;

    static QLatin1StringView lineEndingName(LineEnding ending)
    {
        return ending == LineEnding::crlf ? QLatin1StringView("crlf")
               : ending == LineEnding::cr ? QLatin1StringView("cr")
                                          : QLatin1StringView("lf");
    }

    friend constexpr bool operator==(const TextFileFormat &, const TextFileFormat &) = default;
};
