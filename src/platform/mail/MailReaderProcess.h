#pragma once
// The mail window's side of the reader processes (kv-mail-reader, MailReaderMain.cpp): received
// mail is read there, never in the window's process, each reader held to a memory limit by the
// operating system and ended here when one message takes it past the time limit. Plain C++.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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

// The limits in force: the defaults above, lowered (or raised) by KV_MAIL_READER_MEMORY_MB and
// KV_MAIL_READER_SECONDS in the environment when they hold a positive number.
ReaderLimits readerLimits();

// The reader program: $KV_MAIL_READER, else kv-mail-reader beside the running program, else the
// one this build made.
std::string readerProgram();

// One request to a reader: its frame (MailWire.h) and the descriptors the frame carries, which
// it owns and closes when it is done with or dropped. Move only.
struct ReaderRequest {
    std::string frame;
    std::vector<int> fds;
    // When given, called once just before the request is first sent, to open its descriptors
    // into fds (so that a fetch of many messages holds few files open at a time); false when
    // there is nothing to send: the request is then done, settled by the caller.
    std::function<bool(ReaderRequest&)> open;

    ReaderRequest() = default;
    explicit ReaderRequest(std::string f, std::vector<int> d = {}) : frame(std::move(f)), fds(std::move(d)) {}
    ReaderRequest(ReaderRequest&& o) noexcept;
    ReaderRequest& operator=(ReaderRequest&& o) noexcept;
    ReaderRequest(const ReaderRequest&) = delete;
    ReaderRequest& operator=(const ReaderRequest&) = delete;
    ~ReaderRequest() { closeFds(); }
    void closeFds();
};

// Readers started when first needed, kept for the next requests, started again after one dies.
class ReaderPool {
public:
    explicit ReaderPool(size_t readers);
    ~ReaderPool();
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    // Sends the requests to the readers, several in flight on each, their descriptors with the
    // frames, and hands every answer frame's payload to onFrame(request, payload) as it comes;
    // onFrame returns false for a frame no sound reader sends. A request whose reader dies,
    // sends a frame that is not one or that onFrame refuses, or passes the time limit gets
    // onFailed(request) (after the frames it did send); that reader is killed and the requests
    // behind it go on in a new one. A request's descriptors are closed once it is answered or
    // failed. Throws MailError (Failure) when no reader can be started, or one cannot confine
    // itself.
    void run(std::vector<ReaderRequest> requests, const std::function<bool(size_t, const std::string&)>& onFrame,
             const std::function<void(size_t)>& onFailed);

    // How many readers side by side.
    size_t size() const { return processes_.size(); }

private:
    struct Process;
    std::vector<std::unique_ptr<Process>> processes_;
    ReaderLimits limits_;
    std::string program_;
};

} // namespace mailcore
