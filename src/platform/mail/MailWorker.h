#pragma once
// One thread that does the mail work the window must not wait for (reading the Maildir, bodies,
// attachments), a job at a time in the order given. Plain C++: each job hands its result back
// to the window's thread itself, and carries its own flag to be cancelled by.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mailcore {

class MailWorker {
public:
    using Job = std::function<void()>;

    MailWorker();
    // Drops the jobs waiting and waits for the one that runs: whoever owns the worker cancels
    // that job first (it then ends within a fraction of a second).
    ~MailWorker();
    MailWorker(const MailWorker&) = delete;
    MailWorker& operator=(const MailWorker&) = delete;

    void post(Job job);
    // No job runs or waits.
    bool idle() const;

private:
    void loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace mailcore
