#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// One recorded copy: a fresh random id, the copied plain text and when it was
// recorded.
struct ClipboardEntry {
    QUuid id;
    QString text;
    QDateTime copiedAt;

    ClipboardEntry(QUuid id, QString text, QDateTime copiedAt)
        : id(id), text(std::move(text)), copiedAt(std::move(copiedAt))
    {}

    friend bool operator==(const ClipboardEntry &a, const ClipboardEntry &b)
    {
        return a.id == b.id && a.text == b.text && a.copiedAt == b.copiedAt;
    }
};
