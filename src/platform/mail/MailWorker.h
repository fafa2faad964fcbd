#pragma once
// One thread that does the mail work the window must not wait for (reading the Maildir, bodies,
// attachments), a job at a time in the order given. Plain C++: each job hands its result back
// to the window's thread itself, and carries its own flag to be cancelled by.

#include <functional>
#include <memory>

namespace mailcore {

class MailWorker {
public:
    using Job = std::function<void()>;

    MailWorker();
    // Drops the jobs waiting. A job that runs (its owner cancelled it first) is given 40 ms to end; one that takes longer (a file system that answers slowly) is left to end on
    // its thread, which then ends too: the window never waits longer for it.
    ~MailWorker();
    MailWorker(const MailWorker&) = delete;
    MailWorker& operator=(const MailWorker&) = delete;

    void post(Job job);
    // No job runs or waits.
    bool idle() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace mailcore
