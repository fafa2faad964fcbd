#pragma once
// The mail window's side of the reader processes (kv-mail-reader, reader/MailReaderMain.cpp): received
// mail is read there, never in the window's process, each reader held to a memory limit by the
// operating system and ended here when one message takes it past the time limit. Plain C++.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mailcore {

struct ReaderLimits {
    // The reader's data segment (RLIMIT_DATA: its heap and private mappings).
    std::uint64_t memoryBytes = 0;
    // The longest one message may take, from the reader's start on it to its last answer.
    std::chrono::milliseconds perMessage{0};
};

// What a reader may use, at most: room for any real message within kMaxMessageFileBytes.
constexpr std::uint64_t kReaderMemoryBytes = std::uint64_t(128) << 20;
constexpr std::chrono::milliseconds kReaderTimePerMessage{5000};
// How many readers side by side at most (one a core below that).
constexpr size_t kMaxReaders = 4;
// Readers that end by themselves before they answer anything this many times in a row (over all
// readers) cannot run here.
constexpr int kStartFailuresInARow = 3;

// The limits in force: the defaults above, lowered (or raised) by KV_MAIL_READER_MEMORY_MB and
// KV_MAIL_READER_SECONDS in the environment when they hold a positive number.
ReaderLimits readerLimits();

// The reader program: $KV_MAIL_READER, else kv-mail-reader beside the running program, else the
// one this build made.
std::string readerProgram();

// The number of readers a fetch uses: one a core, at most kMaxReaders, never more than requests.
size_t readerCount(size_t requests);

// One request to a reader: its frame (MailWire.h), the descriptors the frame carries, which it
// owns and closes when it is done with or dropped, and how long it may take. Move only.
struct ReaderRequest {
    std::string frame;
    std::vector<int> fds;
    // When given, called once just before the request is first sent, to open its descriptors
    // into fds (so that a fetch of many messages holds few files open at a time); false when
    // there is nothing to send: the request is then done, settled by the caller.
    std::function<bool(ReaderRequest&)> open;
    // The most this request may take of its reader; zero: the per-message limit.
    std::chrono::milliseconds budget{0};

    ReaderRequest() = default;
    explicit ReaderRequest(std::string f, std::vector<int> d = {}) : frame(std::move(f)), fds(std::move(d)) {}
    ReaderRequest(ReaderRequest&& o) noexcept;
    ReaderRequest& operator=(ReaderRequest&& o) noexcept;
    ReaderRequest(const ReaderRequest&) = delete;
    ReaderRequest& operator=(const ReaderRequest&) = delete;
    ~ReaderRequest() { closeFds(); }
    void closeFds();
};

// How a request that got no final answer was lost.
struct ReaderLoss {
    std::chrono::milliseconds spent{0};  // how long its reader worked on it
    bool timedOut = false;               // cut at its budget (or, quick, at the quick limit)
};

// Readers started when first needed, kept for the next requests, started again after one dies.
// Each is the leader of a process group of its own, and the whole group is killed when the reader
// is ended (its time limit, a bad frame, the pool's end, the program's exit); a killed reader is
// reaped once it has ended, on a thread of its own, never waited for.
// One run at a time: a second caller waits for the first (the window's side calls it from one
// worker thread, tests and tools from theirs).
class ReaderPool {
public:
    explicit ReaderPool(size_t readers);
    ~ReaderPool();
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    struct Handlers {
        // Every answer frame's payload as it comes; false when the frame is not one a sound
        // reader sends: that reader is then lost, and the request with it. 'H' and 'D' frames
        // (MailWire.h) come before the request's final answer; any other is the final one.
        std::function<bool(size_t request, const std::string& payload)> onFrame;
        // A request whose reader died, sent a bad frame or passed the time limit (after the
        // frames it did send); that reader is killed and the requests behind it go on in a new one.
        std::function<void(size_t request, const ReaderLoss& loss)> onFailed;
    };
    struct Options {
        // Set from another thread: the run stops soon after, its readers killed; run returns false.
        const std::atomic<bool>* cancel = nullptr;
        // While other requests wait, one that takes longer than this without answering its
        // headers first is cut (timedOut, spent), so that slow messages do not hold up the rest;
        // the caller may send it again later.
        std::chrono::milliseconds quick{0};
        // A request whose reader ended by itself (a crash, a refused call) before it sent
        // anything for it is sent once more, to a new reader, before it counts as failed: a
        // reader that ended costs only the request it was working on.
        bool resend = false;
        // Called once, when the first requests have gone out and before any answer is handled:
        // the caller's own work, done while the readers read.
        std::function<void()> sent;
    };

    // Sends the requests to the readers, a few in flight on each, dealt out one a reader at a
    // time, their descriptors with the frames. A request's descriptors are closed once it is
    // answered or failed. Returns false when cancelled. Throws MailError (Failure) when no reader
    // can be started, when one cannot confine itself, or when readers end before they answer
    // anything kStartFailuresInARow times in a row.
    bool run(std::vector<ReaderRequest> requests, const Handlers& handlers, const Options& options);
    bool run(std::vector<ReaderRequest> requests, const Handlers& handlers)
    {
        return run(std::move(requests), handlers, Options());
    }

    // How many readers side by side.
    size_t size() const { return processes_.size(); }
    const ReaderLimits& limits() const { return limits_; }
    // Readers started since the pool was made (tests count restarts with it).
    size_t starts() const { return starts_; }

private:
    struct Process;
    std::vector<std::unique_ptr<Process>> processes_;
    ReaderLimits limits_;
    std::string program_;
    std::mutex running_;
    size_t starts_ = 0;
    int startFailures_ = 0;
};

} // namespace mailcore
