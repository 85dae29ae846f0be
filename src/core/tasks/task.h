#pragma once

#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace core {

// Long work off the interface thread. One Task is one run of a piece of work on a thread of
// its own: it starts when the task is made, says how far it has come, stops early when asked
// and keeps what it ended with (completed, stopped, or the work's own exception) for the one
// who started it. Exports use it; imports and archives are meant to use it the same way. The
// interface shows a task through ui::run_with_progress (app/progress.h); tests and benchmarks
// may also hand the work a TaskProgress of their own and run it where they stand.
//
// What stays with the work:
// - It touches no widget and reads nothing the interface may change meanwhile: give it its
//   own copy, or a shared pointer to data nobody changes any more.
// - It opens its own database connection if it needs one (connections are per thread).
// - It calls set_total() once it knows its size, advance() per step, and check() between
//   steps; check() throws TaskCancelled once cancel was asked, so the work unwinds through its
//   own destructors. Whatever it was writing must then be gone: a cancelled or failed task
//   leaves no file behind (see core::ReplacementFile).
//
// The owner polls done(), total() and finished() from any thread; a Task that goes out of
// scope asks its work to stop and waits for it, so the work never outlives what it reads.

// Thrown by TaskProgress::check() once the owner asked the work to stop.
class TaskCancelled : public std::exception {
public:
    const char* what() const noexcept override;
};

// How far a piece of work has come, and whether it was asked to stop. Safe to use from the
// working thread and any watching thread at once.
class TaskProgress {
public:
    // The number of steps in all; 0 while unknown.
    void set_total(qint64 total) { m_total.store(total, std::memory_order_relaxed); }
    void advance(qint64 steps = 1) {
        m_done.fetch_add(steps, std::memory_order_relaxed);
        notify();
    }
    // For work that knows where it stands rather than how many steps it took.
    void set_done(qint64 done) {
        m_done.store(done, std::memory_order_relaxed);
        notify();
    }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }

    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    bool cancel_requested() const { return m_cancel.load(std::memory_order_relaxed); }
    // Throws TaskCancelled once cancel() was called.
    void check() const;

    // Called on the working thread after every advance() and set_done(); set it before the
    // work starts. Tests use it to stop work at a chosen point.
    void set_listener(std::function<void(TaskProgress&)> listener) {
        m_listener = std::move(listener);
    }

private:
    void notify() {
        if (m_listener)
            m_listener(*this);
    }

    std::function<void(TaskProgress&)> m_listener;
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    std::atomic<bool> m_cancel{false};
};

class Task {
public:
    using Work = std::function<void(TaskProgress&)>;

    // Starts `work` on a new thread at once. `on_finished`, when given, is called on that
    // thread after the outcome is kept (to wake whoever waits in an event loop).
    explicit Task(Work work, std::function<void()> on_finished = {});
    // Asks the work to stop and waits for it.
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    void cancel() { m_progress.cancel(); }
    const TaskProgress& progress() const { return m_progress; }
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // Waits until the work has ended.
    void wait();

    // After the work has ended (waits for it otherwise): returns when it completed, throws
    // TaskCancelled when it stopped on request, else rethrows the work's own exception.
    void result();
    // True when the work ended by stopping on request.
    bool cancelled();

private:
    TaskProgress m_progress;
    std::exception_ptr m_error;
    bool m_was_cancelled = false;
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    // A QThread, not a std::thread: Qt clears what it keeps per thread (the thread's data,
    // its event dispatcher, objects left for deletion) on that thread itself before it ends.
    // A plain thread that used Qt is cleared later by Qt's watcher thread on Windows, which can
    // meet the program's own exit and touch memory already freed.
    std::unique_ptr<QThread> m_thread;
};

} // namespace core
