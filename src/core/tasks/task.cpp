/*
 * Runs one piece of work on its own thread and keeps how it ended. The thread catches whatever the
 * work throws, stores it under the mutex and wakes the waiters; result() then rethrows it on the
 * caller's thread.
 */
#include "core/tasks/task.h"

namespace core {

const char* TaskCancelled::what() const noexcept {
    return "The task was cancelled.";
}

void TaskProgress::check() const {
    if (cancel_requested())
        throw TaskCancelled();
}

Task::Task(Work work, std::function<void()> on_finished) {
    m_thread.reset(QThread::create([this, work = std::move(work),
                                    on_finished = std::move(on_finished)] {
        std::exception_ptr error;
        bool was_cancelled = false;
        try {
            work(m_progress);
        } catch (const TaskCancelled&) {
            was_cancelled = true;
            error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        {
            // Setting the flag under the mutex keeps a waiter from missing the wake-up between its
            // test and its sleep.
            std::lock_guard lock(m_mutex);
            m_error = error;
            m_was_cancelled = was_cancelled;
            m_finished.store(true, std::memory_order_release);
        }
        m_ended.notify_all();
        if (on_finished)
            on_finished();
    }));
    m_thread->start();
}

Task::~Task() {
    cancel();
    // Waiting for the thread, not just for m_finished, also covers on_finished, which runs after
    // that flag is set.
    m_thread->wait();
}

void Task::wait() {
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return m_finished.load(std::memory_order_acquire); });
}

void Task::result() {
    wait();
    if (m_error)
        std::rethrow_exception(m_error);
}

bool Task::cancelled() {
    wait();
    return m_was_cancelled;
}

} // namespace core
