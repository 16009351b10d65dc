#pragma once

#include "core/textfile/TextFileFormat.h"

#include <QByteArray>
#include <QString>

#include <optional>

// File bytes to editable text and back, byte for byte: UTF-8 only, the line
// ending and the byte-order mark kept in a TextFileFormat. In the text a CR LF
// file uses a single LF per break, unless asked to keep them.
namespace TextFileCodec {

enum class DecodeError : quint8 {
    binary, // a NUL byte
    notUtf8 // not valid UTF-8
};

QLatin1StringView decodeErrorName(DecodeError error);

struct DecodeResult {
    std::optional<DecodeError> error; // set when the bytes were refused
    QString text;
    TextFileFormat format;
    // The line ending most lines have, CR LF winning a tie with LF (lf when
    // there is no line break): what a new line of the text takes.
    TextFileFormat::LineEnding commonEnding = TextFileFormat::LineEnding::lf;

    bool ok() const { return !error.has_value(); }
};

// What decode() makes of the breaks of a file whose line ends are all CR LF.
enum class CrLf : quint8 {
    toLineFeed, // one LF per break
    kept        // the bytes' own, as in every other file
};

DecodeResult decode(QByteArrayView bytes, CrLf crlf = CrLf::toLineFeed);

// Never fails. For crlf only the LFs not already after a CR become CR LF, so a
// CR LF left in the text is written once, never as CR CR LF; for cr every LF
// becomes a CR.
QByteArray encode(QStringView text, TextFileFormat format);

} // namespace TextFileCodec
