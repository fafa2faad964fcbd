// Reader processes started without a shell over a socket pair, their answers read as a stream.

#include "platform/mail/MailReaderProcess.h"

#include "platform/mail/MailCore.h"
#include "platform/mail/MailWire.h"
#include "platform/mail/ReaderLaunch.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mailcore {

namespace {

using Clock = std::chrono::steady_clock;

// Requests in flight on one reader: enough to keep it busy, few enough that the ones behind a
// message that stalls it wait little (and go to another reader when it is cut).
constexpr size_t kInFlight = 4;

bool executable(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

double positiveNumber(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return 0;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end && *end == '\0' && d > 0 ? d : 0;
}

} // namespace

ReaderLimits readerLimits()
{
    ReaderLimits l;
    l.memoryBytes = kReaderMemoryBytes;
    l.perMessage = kReaderTimePerMessage;
    if (const double mb = positiveNumber("KV_MAIL_READER_MEMORY_MB"))
        l.memoryBytes = static_cast<std::uint64_t>(mb * 1048576.0);
    if (const double s = positiveNumber("KV_MAIL_READER_SECONDS"))
        l.perMessage = std::chrono::milliseconds(std::max<long long>(1, static_cast<long long>(s * 1000.0)));
    return l;
}

std::string readerProgram()
{
    if (const char* p = std::getenv("KV_MAIL_READER"); p && *p)
        return p;
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string beside(self, static_cast<size_t>(n));
        beside = beside.substr(0, beside.find_last_of('/') + 1) + "kv-mail-reader";
        if (executable(beside))
            return beside;
    }
#ifdef KV_MAIL_READER_BUILT
    return KV_MAIL_READER_BUILT;
#else
    return "kv-mail-reader";
#endif
}

ReaderRequest::ReaderRequest(ReaderRequest&& o) noexcept
    : frame(std::move(o.frame)), fds(std::move(o.fds)), open(std::move(o.open)), budget(o.budget)
{
    o.fds.clear();
}

ReaderRequest& ReaderRequest::operator=(ReaderRequest&& o) noexcept
{
    if (this != &o) {
        closeFds();
        frame = std::move(o.frame);
        fds = std::move(o.fds);
        open = std::move(o.open);
        budget = o.budget;
        o.fds.clear();
    }
    return *this;
}

void ReaderRequest::closeFds()
{
    for (int fd : fds)
        ::close(fd);
    fds.clear();
}

namespace {

// Reader process groups, from their start until their leader is reaped. A group is signalled
// only while its leader is unreaped, so that its id cannot have passed to another process. A
// killed reader that does not end at once (one stuck in the kernel on a share that stopped
// answering) is reaped by a thread of its own once it ends: nobody waits for it, and the
// program ends whenever it will. Whatever still runs when the program exits is killed then.
class ReaderGroups {
public:
    // Never destroyed: the reaper thread and the exit handler use it to the end.
    static ReaderGroups& instance()
    {
        static ReaderGroups* const groups = new ReaderGroups;
        return *groups;
    }

    void started(pid_t leader)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        live_.push_back(leader);
        if (!exitHandler_) {
            exitHandler_ = true;
            std::atexit([] { instance().killAll(); });
        }
    }

    // Whether the reader has ended, without reaping it (its group can still be signalled);
    // *how says how when it ended by itself.
    static bool ended(pid_t leader, std::string* how)
    {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno == ECHILD;
        if (info.si_pid != leader)
            return false;
        if (info.si_code == CLD_EXITED)
            *how = "終了コード " + std::to_string(info.si_status);
        else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
            *how = "シグナル " + std::to_string(info.si_status);
        return true;
    }

    // Kills the reader's whole group and reaps the reader once it has ended. A killed reader
    // ends within a millisecond or so, and is reaped here then, so that none is left a zombie;
    // one that has not ended after a few milliseconds is left to the reaper.
    void end(pid_t leader)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ::kill(-leader, SIGKILL);
            ::kill(leader, SIGKILL);
            live_.erase(std::remove(live_.begin(), live_.end(), leader), live_.end());
        }
        for (int waited = 0;; ++waited) {
            const pid_t r = ::waitpid(leader, nullptr, WNOHANG);
            if (r == leader || (r < 0 && errno != EINTR))
                return;
            if (waited == 20)
                break;
            ::usleep(250);
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        dying_.push_back(leader);
        if (!reaper_) {
            reaper_ = true;
            std::thread([this] { reap(); }).detach();
        }
        wake_.notify_one();
    }

private:
    void killAll()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (pid_t leader : live_)
            ::kill(-leader, SIGKILL);
        for (pid_t leader : dying_)
            ::kill(-leader, SIGKILL);
    }

    void reap()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return !dying_.empty(); });
            for (auto it = dying_.begin(); it != dying_.end();) {
                const pid_t r = ::waitpid(*it, nullptr, WNOHANG);
                if (r == *it || (r < 0 && errno == ECHILD))
                    it = dying_.erase(it);
                else
                    ++it;
            }
            // A reader stuck in the kernel ends when its file system answers: looked at again
            // a few times a second until then.
            if (!dying_.empty())
                wake_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<pid_t> live_;
    std::vector<pid_t> dying_;
    bool reaper_ = false;
    bool exitHandler_ = false;
};

// Copies of descriptors (close-on-exec); a copy that cannot be made is left out, and the reader
// then ends on the request that lacks it.
std::vector<int> duplicates(const std::vector<int>& fds)
{
    std::vector<int> copies;
    for (int fd : fds) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy >= 0)
            copies.push_back(copy);
    }
    return copies;
}

// A request's descriptors opened when it has an opener: false when it has nothing to send.
bool prepared(ReaderRequest& r)
{
    if (!r.open)
        return true;
    const auto open = std::move(r.open);
    r.open = nullptr;
    return open(r);
}

} // namespace

struct ReaderPool::Process {
    pid_t pid = -1;
    int fd = -1;
    bool ready = false;   // the reader said it runs confined, ready for requests
    size_t answers = 0;   // answer frames since it was ready
    std::string out;      // request bytes not sent yet
    size_t outSent = 0;
    // The descriptors to go with the byte of `out` at `at` (a frame's first): copies of the
    // request's own, closed once sent or dropped.
    struct Attached {
        size_t at = 0;
        std::vector<int> fds;
        Attached(size_t a, std::vector<int> f) : at(a), fds(std::move(f)) {}
        Attached(Attached&& o) noexcept : at(o.at), fds(std::move(o.fds)) { o.fds.clear(); }
        Attached& operator=(Attached&& o) noexcept
        {
            std::swap(at, o.at);
            std::swap(fds, o.fds);
            return *this;
        }
        ~Attached()
        {
            for (int fd : fds)
                ::close(fd);
        }
    };
    std::deque<Attached> attached;
    std::string in;       // answer bytes not handled yet
    std::deque<size_t> inFlight;
    bool headAnswered = false;    // the front request's headers came
    bool frontHeard = false;      // any frame came for the front request
    Clock::time_point headStart;  // when the reader started on inFlight.front() (or was started)

    ~Process() { end(); }

    bool running() const { return pid > 0; }

    // A reader kept from an earlier run may have ended since (killed from outside, or at a
    // refused call after its last answer), or closed its end: it is not handed requests that
    // would then count as lost on it.
    void forgetIfEnded()
    {
        if (pid <= 0)
            return;
        std::string how;
        pollfd hangup{fd, 0, 0};
        if (ReaderGroups::ended(pid, &how) || (::poll(&hangup, 1, 0) == 1 && (hangup.revents & (POLLHUP | POLLERR))))
            end();
    }

    void start(const std::string& program, const ReaderLimits& limits)
    {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw MailError(Failure, std::string("メールを読むプログラムを起動できません: ") + std::strerror(errno));
        // Room for several attachment pieces on their way: the reader writes on while the
        // window writes the file.
        const int room = 1 << 20;
        ::setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        ::setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        int e = 0;
        const pid_t child = launchBare(program, {program, "--memory", std::to_string(limits.memoryBytes)}, sv[1], sv[1],
                                       readerEnvironment(), &e);
        ::close(sv[1]);
        if (child < 0) {
            ::close(sv[0]);
            throw MailError(Failure, "メールを読むプログラムを起動できません: " + program + " (" + std::strerror(e) + ")");
        }
        ReaderGroups::instance().started(child);
        ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
        pid = child;
        fd = sv[0];
        ready = false;
        out.clear();
        outSent = 0;
        attached.clear();
        in.clear();
        inFlight.clear();
        headAnswered = false;
        frontHeard = false;
        headStart = Clock::now();
    }

    // Kills the reader with its whole process group, waiting for it to end a few milliseconds at
    // most (ReaderGroups);
    // how it had ended when it ended by itself before that. `exiting`: it closed its end, and is
    // given a few milliseconds to be done, so that how it ended can be told.
    std::string end(bool exiting = false)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        out.clear();
        outSent = 0;
        attached.clear();
        std::string how;
        if (pid > 0) {
            for (int waited = 0; !ReaderGroups::ended(pid, &how) && exiting && waited < 20; ++waited)
                ::usleep(1000);
            ReaderGroups::instance().end(pid);
        }
        pid = -1;
        return how;
    }

    // Sends what the socket takes now, each frame's descriptors with its first byte; false when
    // the reader is gone.
    bool flush()
    {
        static const std::vector<int> none;
        while (outSent < out.size()) {
            size_t until = out.size();
            const std::vector<int>* fds = &none;
            if (!attached.empty() && attached.front().at == outSent) {
                fds = &attached.front().fds;
                if (attached.size() > 1)
                    until = attached[1].at;
            } else if (!attached.empty()) {
                until = attached.front().at;
            }
            const long n = wire::sendWithDescriptors(fd, out.data() + outSent, until - outSent, *fds);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0)
                return false;
            if (fds != &none)
                attached.pop_front();
            outSent += static_cast<size_t>(n);
        }
        if (outSent == out.size()) {
            out.clear();
            outSent = 0;
        }
        return true;
    }

    // Reads a few pieces of what has come (so that frames are handled, and the clock checked,
    // between them, and a stream of attachment pieces takes few calls); false when the reader
    // closed its end or failed.
    bool receive()
    {
        char buffer[65536];
        for (int pieces = 0; pieces < 4;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n <= 0)
                return pieces > 0;  // the rest is seen at the next call
            in.append(buffer, static_cast<size_t>(n));
            if (static_cast<size_t>(n) < sizeof buffer)
                return true;
            ++pieces;
        }
        return true;
    }
};

size_t readerCount(size_t requests)
{
    return std::max<size_t>(1, std::min<size_t>({kMaxReaders, std::max(1u, std::thread::hardware_concurrency()), requests}));
}

ReaderPool::ReaderPool(size_t readers) : limits_(readerLimits()), program_(readerProgram())
{
    for (size_t i = 0; i < std::max<size_t>(1, readers); ++i)
        processes_.push_back(std::make_unique<Process>());
}

ReaderPool::~ReaderPool() = default;

bool ReaderPool::run(std::vector<ReaderRequest> requests, const Handlers& handlers, const Options& options)
{
    const std::lock_guard<std::mutex> lock(running_);
    std::deque<size_t> waiting;
    for (size_t i = 0; i < requests.size(); ++i)
        waiting.push_back(i);
    for (auto& p : processes_)
        p->forgetIfEnded();
    const auto budgetOf = [&](size_t i) {
        const auto b = requests[i].budget;
        return b.count() > 0 ? std::min(b, limits_.perMessage) : limits_.perMessage;
    };
    // The requests behind the front one go back to the front of the queue, in order.
    const auto requeue = [&](Process& p, size_t from) {
        waiting.insert(waiting.begin(), p.inFlight.begin() + static_cast<std::ptrdiff_t>(from), p.inFlight.end());
        p.inFlight.clear();
    };
    // Readers that end by themselves (not cut by the clock, not lost for a bad frame) before
    // they answer anything are counted, in a row over all readers: a reader that cannot run, or cannot read anything, is not started again
    // without end. A reader that ended before it was ready took no request: they go back.
    // With `options.resend`, a request whose reader ended by itself before sending anything
    // for it goes to a new reader once: that reader may have ended before it came to it.
    std::vector<char> resent(options.resend ? requests.size() : 0, 0);
    const auto lost = [&](Process& p, bool timedOut, bool endedByItself) {
        const bool resending = options.resend && endedByItself && p.ready && !p.inFlight.empty() && !p.frontHeard
                               && !resent[p.inFlight.front()];
        // One that never said it is ready counts however it ended (it may hang before that);
        // one that ended on a request sent again does not count twice.
        const bool answeredNothing = !p.ready
                                     || (p.answers == 0 && endedByItself
                                         && !(options.resend && !p.inFlight.empty() && resent[p.inFlight.front()]));
        const bool wasReady = p.ready;
        std::optional<size_t> failed;
        std::chrono::milliseconds spent{0};
        if (!wasReady) {
            requeue(p, 0);
        } else if (resending) {
            resent[p.inFlight.front()] = 1;
            requeue(p, 0);
        } else if (!p.inFlight.empty()) {
            failed = p.inFlight.front();
            spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - p.headStart);
            requeue(p, 1);
        }
        const std::string how = p.end(endedByItself);
        if (answeredNothing && ++startFailures_ >= kStartFailuresInARow) {
            startFailures_ = 0;
            for (auto& other : processes_)
                other->end();
            throw MailError(Failure, "メールを読むプログラムを起動できません: " + program_
                                         + (how.empty() ? std::string() : " (" + how + ")"));
        }
        if (failed) {
            requests[*failed].closeFds();
            handlers.onFailed(*failed, ReaderLoss{spent, timedOut});
        }
    };
    const auto stopAll = [&] {
        for (auto& pp : processes_)
            if (!pp->inFlight.empty() || !pp->ready)
                pp->end();
        for (auto& pp : processes_)
            pp->inFlight.clear();
    };
    const auto cancelled = [&] { return options.cancel && options.cancel->load(std::memory_order_relaxed); };
    // The moment the front request of a reader is cut.
    const auto deadlineOf = [&](const Process& p) {
        if (!p.ready)
            return p.headStart + limits_.perMessage;
        auto budget = budgetOf(p.inFlight.front());
        // A message whose headers have come is a large one being read, not one that is stuck:
        // cutting it would only read it twice.
        if (options.quick.count() > 0 && !waiting.empty() && !p.headAnswered)
            budget = std::min(budget, options.quick);
        return p.headStart + budget;
    };
    std::vector<pollfd> fds;
    bool sentCalled = false;
    while (true) {
        if (cancelled()) {
            stopAll();
            return false;
        }
        // Requests dealt out one a reader at a time, so that a few go to as many readers.
        for (bool dealt = true; dealt && !waiting.empty();) {
            dealt = false;
            for (auto& pp : processes_) {
                Process& p = *pp;
                if (waiting.empty() || p.inFlight.size() >= kInFlight)
                    continue;
                // Opening a file can be slow (a network share): a cancel is seen between files.
                if (cancelled()) {
                    stopAll();
                    return false;
                }
                if (!prepared(requests[waiting.front()])) {
                    waiting.pop_front();  // settled by its opener
                    dealt = true;
                    continue;
                }
                if (!p.running()) {
                    p.start(program_, limits_);
                    ++starts_;
                }
                if (p.inFlight.empty()) {
                    p.headStart = Clock::now();
                    p.headAnswered = false;
                    p.frontHeard = false;
                }
                p.inFlight.push_back(waiting.front());
                // Copies of their own go with the bytes: the request may be answered, and its
                // descriptors closed, before its frame has left.
                if (!requests[waiting.front()].fds.empty())
                    p.attached.push_back({p.out.size(), duplicates(requests[waiting.front()].fds)});
                p.out += requests[waiting.front()].frame;
                waiting.pop_front();
                dealt = true;
            }
        }
        bool busy = false;
        for (auto& pp : processes_) {
            Process& p = *pp;
            // A reader that closed its end may have answered first (its last request, with
            // others still to be written to it): what it sent is read before it counts as lost.
            if (p.running() && !p.flush() && errno != EPIPE && errno != ECONNRESET)
                lost(p, false, true);
            busy = busy || !p.inFlight.empty();
        }
        if (options.sent && !sentCalled) {
            sentCalled = true;
            options.sent();
        }
        if (!busy) {
            if (waiting.empty())
                return true;
            continue;
        }
        fds.clear();
        Clock::time_point deadline = Clock::time_point::max();
        for (auto& pp : processes_) {
            Process& p = *pp;
            short events = 0;
            if (p.running() && (!p.inFlight.empty() || !p.ready)) {
                events = POLLIN;
                deadline = std::min(deadline, deadlineOf(p));
            }
            if (!p.out.empty())
                events |= POLLOUT;
            fds.push_back({p.running() ? p.fd : -1, events, 0});
        }
        // Woken a few times a second at least, so that a cancel is seen soon.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count() + 1;
        const int r = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(left, 0, 50)));
        if (r < 0 && errno != EINTR)
            throw MailError(Failure, std::string("メールを読むプログラムと通信できません: ") + std::strerror(errno));
        for (size_t k = 0; k < processes_.size(); ++k) {
            Process& p = *processes_[k];
            if (!p.running())
                continue;
            bool alive = true;
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR))
                alive = p.receive();
            // The frames that have come are handled even when the reader ended after them.
            size_t at = 0;
            bool bad = false;
            bool retired = false;
            while (!bad && !retired) {
                bool tooLong = false;
                const size_t n = wire::completeFrame(p.in, at, &tooLong);
                if (tooLong || (n > 0 && n < 5)) {
                    bad = true;
                    break;
                }
                if (n == 0)
                    break;
                const std::string payload = p.in.substr(at + 4, n - 4);
                at += n;
                const char kind = payload[0];
                if (!p.ready) {
                    // The first frame says the reader runs confined, or why it cannot.
                    wire::Reader r(payload.data(), payload.size());
                    r.kind();
                    const std::uint8_t ok = r.u8();
                    r.u8();  // the Landlock ABI
                    r.u8();  // seccomp
                    const std::string failure = r.str();
                    if (kind != 'R' || !r.done() || ok > 1 || failure.size() > wire::kMaxErrorTextBytes) {
                        bad = true;
                        break;
                    }
                    if (!ok) {
                        for (auto& other : processes_)
                            other->end();
                        throw MailError(Failure, "メールを読むプログラムを起動できません: " + program_ + " (閉じ込めることができません: "
                                                     + failure + ")");
                    }
                    p.ready = true;
                    p.answers = 0;
                    p.headStart = Clock::now();
                    p.headAnswered = false;
                    p.frontHeard = false;
                    continue;
                }
                if (kind == 'Q' && payload.size() == 1 && p.answers > 0 && !p.headAnswered) {
                    // Grown past its mark after its last answer: it ends, and what it was sent
                    // after that goes to another reader.
                    retired = true;
                    break;
                }
                if (p.inFlight.empty() || kind == 'R' || (kind == 'H' && p.headAnswered)) {
                    bad = true;  // answers nobody asked for
                    break;
                }
                if (!handlers.onFrame(p.inFlight.front(), payload)) {
                    bad = true;
                    break;
                }
                // An answer: the readers can run.
                ++p.answers;
                startFailures_ = 0;
                p.frontHeard = true;
                if (kind == 'H') {
                    p.headAnswered = true;
                } else if (kind == 'D') {
                    // A piece of a stream: the request goes on.
                } else {
                    requests[p.inFlight.front()].closeFds();
                    p.inFlight.pop_front();
                    p.headStart = Clock::now();
                    p.headAnswered = false;
                    p.frontHeard = false;
                }
                if (!p.inFlight.empty() && Clock::now() >= deadlineOf(p))
                    break;  // the clock, checked between frames
            }
            p.in.erase(0, at);
            if (retired) {
                requeue(p, 0);
                p.end();
                continue;
            }
            const bool late = p.ready && !p.inFlight.empty() ? Clock::now() >= deadlineOf(p)
                                                              : !p.ready && Clock::now() >= deadlineOf(p);
            if (bad || !alive || late)
                lost(p, late && !bad && alive, !bad && !alive);
            else if (p.inFlight.empty() && p.ready && !p.in.empty())
                lost(p, false, false);  // answers nobody asked for
        }
    }
}

} // namespace mailcore
