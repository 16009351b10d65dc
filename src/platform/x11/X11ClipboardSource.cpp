/*
 * Each read asks the clipboard afresh for its CLIPBOARD mime data; only the change count is kept
 * here.
 */
#include "platform/x11/X11ClipboardSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

X11ClipboardSource::X11ClipboardSource(QClipboard *clipboard, QObject *parent)
    : QObject(parent), m_clipboard(clipboard ? clipboard : QGuiApplication::clipboard())
{
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) ++m_changeCount;
    });
}

QStringList X11ClipboardSource::formats() const
{
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    return data ? data->formats() : QStringList();
}

std::optional<QString> X11ClipboardSource::text() const
{
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    // No data or no text gives nullopt, so an empty string still means text was present.
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}
