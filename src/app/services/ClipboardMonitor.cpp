/*
 * Polls a ClipboardSource on a coarse timer whose activity is the enabled state, and records new
 * plain-text copies into an in-memory ClipboardHistory. Every change to the history goes through
 * changeHistory, which snapshots it, applies the change and emits historyChanged only when the
 * result differs.
 */
#include "app/services/ClipboardMonitor.h"

#include "platform/ClipboardSource.h"

#include <QDateTime>
#include <QMimeData>

namespace {

bool offersPlainText(const QStringList &formats)
{
    return std::any_of(formats.begin(), formats.end(), [](const QString &format) {
        // Matches "text/plain" alone or with parameters such as "text/plain;charset=utf-8", but
        // not a longer type such as "text/plainx".
        return format == QLatin1StringView("text/plain") ||
               format.startsWith(QLatin1StringView("text/plain;"));
    });
}

} // namespace

void ClipboardMonitor::markFileWindowCopy(QMimeData &data)
{
    data.setData(fileWindowCopyType, QByteArrayLiteral("1"));
}

ClipboardMonitor::ClipboardMonitor(ClipboardSource &source, QObject *parent)
    : QObject(parent), m_source(source), m_timer(this), m_lastChangeCount(source.changeCount())
{
    m_timer.setObjectName(QStringLiteral("clipboardPollTimer"));
    m_timer.setInterval(pollInterval);
    // Coarse: the checks may drift to let the system coalesce wake-ups.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClipboardMonitor::poll);
}

template <class F> void ClipboardMonitor::changeHistory(F &&change)
{
    // The whole history is copied on each change, so a no-op such as clearing an empty history
    // emits nothing.
    const ClipboardHistory before = m_history;
    change(m_history);
    if (!(m_history == before)) Q_EMIT historyChanged(m_history);
}

void ClipboardMonitor::setEnabled(bool on)
{
    if (!on) {
        // Read before stopping, since isEnabled is the timer's state.
        const bool wasOn = isEnabled();
        m_timer.stop();
        changeHistory([](ClipboardHistory &h) { h.clear(); });
        if (wasOn) Q_EMIT enabledChanged(false);
        return;
    }
    if (isEnabled()) return;
    m_lastChangeCount = m_source.changeCount();
    m_timer.start();
    Q_EMIT enabledChanged(true);
}

void ClipboardMonitor::poll()
{
    if (!isEnabled()) return;
    const qint64 count = m_source.changeCount();
    if (count == m_lastChangeCount) return;
    // Each change is examined once, whatever happens next.
    m_lastChangeCount = count;

    // The types first: a marked copy's text is never read.
    const QStringList formats = m_source.formats();
    if (ClipboardHistory::shouldIgnore(formats) || formats.contains(fileWindowCopyType)) return;
    if (!offersPlainText(formats)) return;
    const std::optional<QString> text = m_source.text();
    // A source that offers plain text but yields none records nothing; its change count is already
    // consumed.
    if (!text) return;
    const QDateTime now = QDateTime::currentDateTime();
    changeHistory([&](ClipboardHistory &h) { h.record(*text, now); });
}

void ClipboardMonitor::setLimit(int limit)
{
    changeHistory([limit](ClipboardHistory &h) { h.setLimit(limit); });
}

void ClipboardMonitor::remove(const QUuid &id)
{
    changeHistory([&id](ClipboardHistory &h) { h.remove(id); });
}

void ClipboardMonitor::clear()
{
    changeHistory([](ClipboardHistory &h) { h.clear(); });
}
