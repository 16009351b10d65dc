#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One note: a Markdown text with its identity and two timestamps.
struct Note {
    QUuid id;
    QString text;
    QDateTime createdAt;
    QDateTime modifiedAt;

    Note() = default;
    // modifiedAt defaults to createdAt.
    Note(const QUuid &id, QString text, const QDateTime &createdAt,
         const std::optional<QDateTime> &modifiedAt = std::nullopt);

    // A new random id, the empty text, both times set to `now`.
    static Note fresh(const QDateTime &now);

    // True for the empty text and when every grapheme cluster starts with a
    // White_Space code point (so " \u0301" is blank and U+200B is not).
    bool isBlank() const;

    friend bool operator==(const Note &, const Note &) = default;
};
