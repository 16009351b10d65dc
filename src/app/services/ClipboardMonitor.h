#pragma once

#include "core/desktop/ClipboardHistory.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class ClipboardSource;
class QMimeData;

// Feeds the clipboard history from the system clipboard while the feature is
// on: the clipboard's change count is checked twice a second and a new copy
// is read only when it moved. Copies that other applications mark as secret,
// transient or generated, copies without plain text and copies made in the
// application's own text-file windows are not recorded. Switching off stops
// the checks and forgets every entry. The history lives in memory only: it is
// never written, logged or sent. Main thread only.
class ClipboardMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(ClipboardHistory history READ history NOTIFY historyChanged)

public:
    static constexpr std::chrono::milliseconds pollInterval{500};

    // Carried by copies made in the application's text-file windows. They are
    // tagged as they are made, so that a secret copied from a masked .env
    // window never enters the history, whichever window is active when the
    // next check runs.
    static constexpr QLatin1StringView fileWindowCopyType{"application/x-ondrel-file-window-copy"};
    // Tags `data` as a text-file window's copy, before it goes to the clipboard.
    static void markFileWindowCopy(QMimeData &data);

    // Off, with an empty history of the default limit. Whatever `source` (not
    // owned) holds now counts as seen.
    explicit ClipboardMonitor(ClipboardSource &source, QObject *parent = nullptr);

    bool isEnabled() const { return m_timer.isActive(); }
    // On starts the checks, counting what the clipboard holds as seen (a copy
    // made before is not recorded); on again changes nothing. Off stops them
    // and empties the history, on every call.
    void setEnabled(bool on);
    // One check now, as the timer makes it; nothing while off. Called after
    // the application itself wrote to the clipboard, so that the copy shows
    // at once.
    void poll();

    const ClipboardHistory &history() const { return m_history; }
    void setLimit(int limit);
    void remove(const QUuid &id);
    void clear();

Q_SIGNALS:
    void enabledChanged(bool enabled);
    // After every change of the history: a recording, a removal, a clear, a
    // new limit that dropped entries or changed the limit.
    void historyChanged(const ClipboardHistory &history);

private:
    template <class F> void changeHistory(F &&change);

    ClipboardSource &m_source;
    ClipboardHistory m_history;
    QTimer m_timer;
    qint64 m_lastChangeCount;
};
