/*
 * Runs the one saving thread. submit() parks a request in m_waiting, replacing any older one, and
 * wakes the thread; run() takes it out under the mutex, writes it with the mutex released, then
 * files the outcome and wakes waitUntilIdle(). Every shared field is guarded by m_mutex, while the
 * writer and `ready` run unlocked, so they may call takeOutcomes() or isBusy(). The destructor
 * sets m_stopping and joins, and run() returns only once nothing waits, so a request handed in
 * before destruction is still written.
 */
#include "app/services/NoteSaveQueue.h"

#include <pthread.h>

NoteSaveQueue::NoteSaveQueue(NoteRepository repository, FileStamp known,
                             std::function<void()> ready)
    : NoteSaveQueue(
          // `known` lives in the writer, which only the thread calls.
          [repository = std::move(repository), known](const Request &request,
                                                      Outcome &outcome) mutable {
              // Only a NoteFileError becomes a failed outcome; ok turns true only once save() has
              // returned.
              try {
                  repository.save(request.stack, request.now, known, &outcome.keptPath);
                  outcome.ok = true;
              } catch (const NoteFileError &error) {
                  outcome.message = error.message();
                  outcome.detail = error.detail();
              }
          },
          std::move(ready))
{}

NoteSaveQueue::NoteSaveQueue(Writer writer, std::function<void()> ready)
    : m_writer(std::move(writer)), m_ready(std::move(ready)), m_thread([this] { run(); })
{}

NoteSaveQueue::~NoteSaveQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void NoteSaveQueue::submit(Request request)
{
    {
        std::lock_guard lock(m_mutex);
        // Replaced, not queued: at most one request waits while another is written.
        m_waiting = std::move(request);
    }
    m_wake.notify_all();
}

void NoteSaveQueue::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    // run() empties m_waiting and sets m_writing under one hold of the lock, so a request being
    // handed over never looks idle.
    m_idle.wait(lock, [this] { return !m_waiting && !m_writing; });
}

bool NoteSaveQueue::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting || m_writing;
}

QList<NoteSaveQueue::Outcome> NoteSaveQueue::takeOutcomes()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_outcomes, {});
}

void NoteSaveQueue::run()
{
    ::pthread_setname_np(::pthread_self(), "ondrel-save");
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A waiting request is written before m_stopping ends the loop.
        m_wake.wait(lock, [this] { return m_waiting || m_stopping; });
        if (!m_waiting) return;
        std::optional<Request> request = std::move(m_waiting);
        // A moved-from optional still holds a value; the reset is what empties it for the
        // predicates.
        m_waiting.reset();
        m_writing = true;
        // Unlocked for the write, so submit() can replace the waiting request meanwhile.
        lock.unlock();

        Outcome outcome;
        outcome.generation = request->generation;
        m_writer(*request, outcome);
        // Let go of the notes before anyone hears of it: the owner's next
        // edit then finds them unshared and copies nothing.
        request.reset();

        lock.lock();
        m_outcomes.append(std::move(outcome));
        m_writing = false;
        // A waiter that finds a newer request already waiting goes back to sleep.
        m_idle.notify_all();
        if (m_ready) {
            // Unlocked so that `ready` may call back into methods that take the mutex.
            lock.unlock();
            m_ready();
            lock.lock();
        }
    }
}
