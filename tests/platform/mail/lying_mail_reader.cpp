// A stand-in mail reader that speaks the reader's protocol (MailWire.h) as a taken-over reader
// would: it answers every request soundly, except that for a message whose file name holds
// ".lie" it tells the lie KV_MAIL_READER_TEST names (see lies below), or stalls on it ("hang").
// It reads no message. It can also leave a child behind (startChild) and end late (endSeenLate).

#include "platform/mail/MailCore.h"
#include "platform/mail/MailWire.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace mailcore;

namespace {

std::string lie;
std::deque<int> fds;

void send(const std::string& frame)
{
    for (size_t done = 0; done < frame.size();) {
        const ssize_t n = ::write(1, frame.data() + done, frame.size() - done);
        if (n <= 0)
            std::_Exit(0);
        done += size_t(n);
    }
}

int take()
{
    if (fds.empty())
        std::_Exit(3);
    const int fd = fds.front();
    fds.pop_front();
    return fd;
}

MessageInfo headers()
{
    MessageInfo m;
    m.dateReceived = "2026/01/02 03:04";
    m.receivedTime = 1767290640;
    m.hasDate = true;
    m.displayName = "Fake";
    m.address = "fake@example.jp";
    m.subject = "fake headers";
    return m;
}

MessageInfo full()
{
    MessageInfo m = headers();
    m.subject = "fake";
    m.bodyKind = BodyKind::Plain;
    m.bodyPart = {0};
    m.attachments.push_back({"a.txt", "a.txt", {1}});
    return m;
}

// An attachment sent back: its pieces ('D'), then (with `end`) 'K' with the count given.
void sendAttachment(const std::vector<std::string>& pieces, std::uint64_t count, bool end = true)
{
    std::string frame;
    for (const std::string& p : pieces) {
        wire::pieceFrame(p.data(), p.size(), frame);
        send(frame);
    }
    if (!end)
        return;
    wire::Writer w('K');
    w.u64(count);
    send(w.frame());
}

// An info answer; `lying`: the lies told in the frame itself.
void answerInfo(char kind, const MessageInfo& m, bool lying = false)
{
    wire::Writer w(kind);
    if (kind == 'M')
        w.u8(lying && lie == "found-zero" ? 0 : 1);
    w.info(m);
    if (lying && lie == "trailing-bytes")
        w.u8(0);
    send(w.frame());
}

// The info of a lying answer to 'F'.
void lieAboutMessage()
{
    MessageInfo m = full();
    std::string& name = m.attachments[0].fileName;
    if (lie == "slash-name")
        name = "../../victim.mdb";
    else if (lie == "dotdot-name")
        name = "..";
    else if (lie == "dot-name")
        name = ".";
    else if (lie == "empty-name")
        name.clear();
    else if (lie == "nul-name")
        name = std::string("a\0b", 3);
    else if (lie == "long-name")
        name = std::string(256, 'a');
    else if (lie == "texts-over-bound")  // one byte over, with the attachment's two names
        m.subject = std::string(kMaxHeaderBlockBytes + 1 - m.address.size() - m.displayName.size() - m.dateReceived.size() - 10, 's');
    else if (lie == "huge-subject")
        m.subject = std::string(15 << 20, 's');
    else if (lie == "too-many-attachments")
        m.attachments.assign(kMaxMimeParts + 1, {"", "attachment", {1}});
    else if (lie == "deep-part-path")
        m.attachments[0].part.assign(kMaxMimeDepth + 1, 0);
    else if (lie == "deep-body-path")
        m.bodyPart.assign(kMaxMimeDepth + 1, 0);
    else if (lie == "negative-part")
        m.attachments[0].part = {-1};
    else if (lie == "control-character")
        m.subject = "a\x07z";
    else if (lie == "invalid-utf8")
        m.subject = "a\xff";
    else if (lie == "unknown-answer")
        return send(wire::Writer('Z').frame());
    else if (lie == "retire-without-answer")
        return send(wire::Writer('Q').frame());  // and go on as if nothing was asked
    else if (lie == "retire-after-headers") {
        answerInfo('H', headers());
        return send(wire::Writer('Q').frame());
    }
    else if (lie == "two-headers" || lie == "flood-of-headers") {
        do
            answerInfo('H', headers());
        while (lie == "flood-of-headers");
        answerInfo('H', headers());
    }
    answerInfo('M', m, true);
}

void serve(const std::string& payload)
{
    wire::Reader r(payload.data(), payload.size());
    const char kind = r.kind();
    const std::string name = r.str();
    const bool lying = name.find(".lie") != std::string::npos;
    if (kind == 'F') {
        ::close(take());
        if (lying && lie == "hang")
            while (true)
                ::pause();
        if (lying)
            return lieAboutMessage();
        return answerInfo('M', full());
    }
    if (kind == 'h') {
        ::close(take());
        return answerInfo('M', headers());
    }
    r.info();
    if (kind == 'B') {
        ::close(take());
        const std::uint64_t limit = r.u64();
        wire::Writer w('T');
        w.str(lying && lie == "long-body" ? std::string(limit + 1, 'b') : std::string("fake body"));
        w.u8(0);
        return send(w.frame());
    }
    if (kind == 'A') {
        ::close(take());
        if (!lying)
            return sendAttachment({"fake attachment\n"}, 16);
        if (lie == "error-zero") {
            sendAttachment({"half"}, 4, false);
            wire::Writer w('E');
            w.u64(0);
            w.str("nothing went wrong");
            return send(w.frame());
        }
        if (lie == "empty-piece")
            return sendAttachment({"half", ""}, 4);
        if (lie == "piece-too-long")
            return sendAttachment({std::string(wire::kMaxAttachmentPieceBytes + 1, 'a')}, wire::kMaxAttachmentPieceBytes + 1);
        if (lie == "miscounted-end")
            return sendAttachment({"fake attachment\n"}, 15);
        if (lie == "end-left-out") {
            sendAttachment({"fake attachment\n"}, 16, false);
            std::_Exit(0);
        }
        if (lie == "past-the-bound") {
            // Full pieces to one byte past the bound, as a reader taken over would fill the disk.
            const std::string full(wire::kMaxAttachmentPieceBytes, 'a');
            std::string frame;
            for (std::uint64_t sent = 0; sent <= wire::kMaxAttachmentBytes; sent += full.size()) {
                wire::pieceFrame(full.data(), full.size(), frame);
                send(frame);
            }
            return sendAttachment({"a"}, wire::kMaxAttachmentBytes + 1);
        }
        return sendAttachment({"fake attachment\n"}, 16);
    }
    std::_Exit(5);
}

} // namespace

// KV_MAIL_READER_CHILDREN names a folder: the reader writes down its pid there (a file of that
// name) and starts a child that does nothing until it is killed, written down as
// "<reader>.<child>": what a reader taken over could leave behind.
void startChild(const char* folder)
{
    const std::string reader = std::string(folder) + "/" + std::to_string(::getpid());
    ::close(::open(reader.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const pid_t child = ::fork();
    if (child == 0) {
        while (true)
            ::pause();
    }
    if (child > 0)
        ::close(::open((reader + "." + std::to_string(child)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
}

// KV_MAIL_READER_STALL_MS: the reader's end is seen by the window that many milliseconds late,
// as a reader killed while stuck in the kernel on a share that stopped answering ends only when
// the share answers. A child of its own, outside its process group, traces it: a traced
// process that ends is the tracer's to see first, and its parent sees it only once the tracer
// has. Ends with 7 when tracing is not offered.
void endSeenLate(long delayMs)
{
    const pid_t reader = ::getpid();
    int ready[2];
    if (::pipe(ready) != 0)
        std::_Exit(7);
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);  // where Yama asks for it
    const pid_t tracer = ::fork();
    if (tracer < 0)
        std::_Exit(7);
    if (tracer == 0) {
        ::close(0);
        ::close(1);
        ::setpgid(0, 0);
        const char ok = ::ptrace(PTRACE_SEIZE, reader, nullptr, nullptr) == 0 ? 1 : 0;
        if (::write(ready[1], &ok, 1) != 1 || !ok)
            std::_Exit(0);
        while (true) {
            siginfo_t info{};
            if (::waitid(P_PID, id_t(reader), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT | __WALL) == 0
                && info.si_pid == reader) {
                if (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
                    break;
                int status = 0;  // a signal stop: the signal goes on to the reader
                ::waitpid(reader, &status, __WALL);
                ::ptrace(PTRACE_CONT, reader, nullptr, reinterpret_cast<void*>(long(WSTOPSIG(status))));
                continue;
            }
            ::usleep(5000);
        }
        ::usleep(useconds_t(delayMs) * 1000);
        ::waitpid(reader, nullptr, __WALL);  // now its parent sees it
        std::_Exit(0);
    }
    char ok = 0;
    if (::read(ready[0], &ok, 1) != 1 || !ok)
        std::_Exit(7);
    ::close(ready[0]);
    ::close(ready[1]);
}

int main()
{
    if (const char* v = std::getenv("KV_MAIL_READER_TEST"))
        lie = v;
    if (const char* folder = std::getenv("KV_MAIL_READER_CHILDREN"))
        startChild(folder);
    if (const char* delay = std::getenv("KV_MAIL_READER_STALL_MS"))
        endSeenLate(std::strtol(delay, nullptr, 10));
    wire::Writer ready('R');
    ready.u8(1);
    ready.u8(0);
    ready.u8(0);
    ready.str("");
    send(ready.frame());
    std::string in;
    char buffer[65536];
    while (true) {
        bool tooLong = false;
        const size_t n = wire::completeFrame(in, 0, &tooLong);
        if (tooLong)
            return 2;
        if (n > 0) {
            const std::string payload = in.substr(4, n - 4);
            in.erase(0, n);
            serve(payload);
            continue;
        }
        const long got = wire::receiveWithDescriptors(0, buffer, sizeof buffer, fds);
        if (got <= 0)
            return 0;
        in.append(buffer, size_t(got));
    }
}
