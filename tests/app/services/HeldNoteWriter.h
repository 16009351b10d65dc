#pragma once

#include "app/services/NoteSaveQueue.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A writer for the notes' saving thread that holds every write until the
// test lets it go, so that what the program does while a save is under way
// is seen without timing. A released write goes through the repository's
// plain save. A write held for ten seconds goes through anyway and counts as
// missed: a caller that waits for the disk would otherwise hang the test
// instead of failing it. Declare it before the controller that uses it.
class HeldNoteWriter {
public:
    ~HeldNoteWriter() { release(); }

    NoteSaveQueue::Writer writer(const QString &path)
    {
        return [this, repository = NoteRepository(path)](const NoteSaveQueue::Request &request,
                                                         NoteSaveQueue::Outcome &outcome) {
            {
                std::unique_lock lock(m_mutex);
                ++m_started;
                m_changed.notify_all();
                if (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held; }))
                    ++m_missed;
            }
            repository.save(request.stack);
            outcome.ok = true;
        };
    }

    // Whether `count` writes have started (held or done) within ten seconds.
    bool waitForStarted(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_started >= count; });
    }
    // Lets every write through, from now on.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // Writes that went through without release().
    int missed()
    {
        std::lock_guard lock(m_mutex);
        return m_missed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = true;
    int m_started = 0;
    int m_missed = 0;
};
