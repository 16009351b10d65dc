#include "fakes/FakeClipboardSource.h"

void FakeClipboardSource::copy(const QStringList &formats, const std::optional<QString> &text)
{
    m_formats = formats;
    m_text = text;
    ++m_changeCount;
}

void FakeClipboardSource::copyText(const QString &text)
{
    copy({QStringLiteral("text/plain")}, text);
}

QStringList FakeClipboardSource::formats() const
{
    ++formatFetches;
    return m_formats;
}

std::optional<QString> FakeClipboardSource::text() const
{
    ++textFetches;
    return m_text;
}
