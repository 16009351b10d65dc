#pragma once

#include "core/notes/NoteRepository.h"
#include "core/notes/NoteStack.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes snapshots of the note stack on a thread of its own, so that encoding
// and writing a large notes file never holds up typing. One write at a time;
// a snapshot handed in while one is written waits, and a newer one replaces
// it: only the newest text matters. The thread touches no QObject and no
// state of its owner: it keeps each outcome until the owner takes it, and
// calls `ready` (on the thread) after each.
//
// A snapshot is a copy of the stack: its notes are shared with the owner's
// until the owner's next edit (implicit sharing is thread-safe), and the
// thread lets go of it before it reports.
class NoteSaveQueue {
public:
    struct Request {
        NoteStack stack;
        quint64 generation = 0; // the owner's count of changes; reported back
        QDateTime now;          // for a backup's name
    };
    struct Outcome {
        quint64 generation = 0;
        bool ok = false;
        // Another program's version of the file was kept there first (also
        // when the write then failed).
        QString keptPath;
        QString message; // the French cause of a failure
        QString detail;  // the same for the log
    };
    // Writes one snapshot and fills in its outcome; runs on the thread.
    using Writer = std::function<void(const Request &request, Outcome &outcome)>;

    // Writes through `repository`'s checked save, `known` being the file as
    // the owner loaded it.
    NoteSaveQueue(NoteRepository repository, FileStamp known, std::function<void()> ready);
    NoteSaveQueue(Writer writer, std::function<void()> ready);
    // Writes what was handed in, then ends the thread.
    ~NoteSaveQueue();
    NoteSaveQueue(const NoteSaveQueue &) = delete;
    NoteSaveQueue &operator=(const NoteSaveQueue &) = delete;

    // Writes `request` once the write under way, if any, ends; a request
    // still waiting is dropped for it.
    void submit(Request request);
    // Blocks until every request handed in has been written or has failed.
    void waitUntilIdle();
    // A request is being written or waits.
    bool isBusy() const;
    // The outcomes since the last call, oldest first.
    QList<Outcome> takeOutcomes();

private:
    void run();

    Writer m_writer;
    std::function<void()> m_ready;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Request> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    QList<Outcome> m_outcomes;
    std::thread m_thread; // last: starts once the rest exists
};
