#include "platform/mail/MailWorker.h"

namespace mailcore {

MailWorker::MailWorker() : thread_([this] { loop(); }) {}

MailWorker::~MailWorker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void MailWorker::post(Job job)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

bool MailWorker::idle() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return !running_ && jobs_.empty();
}

void MailWorker::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        running_ = false;
    }
}

} // namespace mailcore
