#pragma once

#include "platform/ClipboardSource.h"

// A clipboard the test fills: each copy() moves the count. It counts its
// fetches, so that a test sees what was read, and that nothing is while the
// count stands still.
class FakeClipboardSource final : public ClipboardSource {
public:
    // A new copy offering `formats`, with `text` as its plain text.
    void copy(const QStringList &formats, const std::optional<QString> &text);
    // A plain-text copy.
    void copyText(const QString &text);

    qint64 changeCount() const override { return m_changeCount; }
    QStringList formats() const override;
    std::optional<QString> text() const override;

    mutable int formatFetches = 0;
    mutable int textFetches = 0;

private:
    qint64 m_changeCount = 0;
    QStringList m_formats;
    std::optional<QString> m_text;
};
