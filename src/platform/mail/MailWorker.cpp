/*
 * Runs posted jobs one by one on a single thread. post queues a job and wakes the thread, which
 * takes the front job and runs it with the mutex released, setting running meanwhile so that
 * idle() sees it. The destructor sets stopping, drops the queue and waits 40 ms for the thread to
 * report finished. It joins when the thread ends in time, else it detaches it; State, held by the
 * thread's own shared_ptr copy, outlives the worker.
 */
#include "platform/mail/MailWorker.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace mailcore {

// Shared by the worker and its thread, so that a thread left to end on its own keeps it.
struct MailWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Job> jobs;
    bool running = false;
    bool stopping = false;
    bool finished = false;
    std::thread thread;
};

MailWorker::MailWorker() : state_(std::make_shared<State>())
{
    state_->thread = std::thread([s = state_] {
        std::unique_lock<std::mutex> lock(s->mutex);
        while (true) {
            s->wake.wait(lock, [&] { return s->stopping || !s->jobs.empty(); });
            if (s->stopping)
                break;
            Job job = std::move(s->jobs.front());
            s->jobs.pop_front();
            s->running = true;
            lock.unlock();
            job();
            // The job is destroyed before the lock is taken again, so whatever it captured is
            // released outside the mutex.
            job = nullptr;
            lock.lock();
            s->running = false;
        }
        s->finished = true;
        s->ended.notify_all();
    });
}

MailWorker::~MailWorker()
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->stopping = true;
    state_->jobs.clear();
    state_->wake.notify_all();
    const bool ended = state_->ended.wait_for(lock, std::chrono::milliseconds(40), [&] { return state_->finished; });
    lock.unlock();
    if (ended)
        state_->thread.join();
    else
        state_->thread.detach();
}

void MailWorker::post(Job job)
{
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
    }
    state_->wake.notify_all();
}

bool MailWorker::idle() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->running && state_->jobs.empty();
}

} // namespace mailcore
