#pragma once

#include "platform/ClipboardSource.h"

#include <QObject>

class QClipboard;

// The application's clipboard. X11 keeps no change count, so one is kept
// here from the moment of construction: each QClipboard::changed for the
// CLIPBOARD selection moves it, including the application's own copies,
// which Qt announces synchronously. PRIMARY changes are never counted and
// PRIMARY is never read.
class X11ClipboardSource final : public QObject, public ClipboardSource {
    Q_OBJECT
public:
    // Over the application's clipboard when `clipboard` is null.
    explicit X11ClipboardSource(QClipboard *clipboard = nullptr, QObject *parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    QStringList formats() const override;
    std::optional<QString> text() const override;

private:
    QClipboard *m_clipboard;
    qint64 m_changeCount = 0;
};
