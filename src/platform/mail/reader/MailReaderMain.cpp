// kv-mail-reader --memory BYTES
// The process that reads received mail for the mail window: every GMime read of a Maildir file
// happens here, within a memory limit the operating system holds it to, so that a message built
// to exhaust memory ends this process and not the window's. Requests come on standard input and
// answers go to standard output (MailWire.h); the window's side kills it past its time limit.
// It confines itself before its first request (ReaderSandbox.h) and opens no file by name: the
// window hands it the message files as descriptors, read-only; an attachment's bytes go back on
// the socket, and the window writes its file.

#include "platform/mail/MailCore.h"
#include "platform/mail/reader/MailReaderInternal.h"
#include "platform/mail/MailWire.h"
#include "platform/mail/reader/ReaderSandbox.h"
#ifdef KV_MAIL_READER_ATTACK
#include "platform/mail/reader/ReaderAttack.h"
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void writeAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(1);  // the window is gone
        done += static_cast<size_t>(n);
    }
}

// What the heap holds from the system now: the main arena and the blocks mapped apart.
std::uint64_t heapBytes()
{
    const struct mallinfo2 m = ::mallinfo2();
    return std::uint64_t(m.arena) + std::uint64_t(m.hblkhd);
}

void answerError(const mailcore::MailError& e)
{
    mailcore::wire::Writer w('E');
    w.u64(static_cast<std::uint64_t>(e.number()));
    w.str(e.description());
    writeAll(w.frame());
}

// Tests make a reader stall or die on a chosen message: "hang:TEXT" or "kill:TEXT" in
// KV_MAIL_READER_TEST acts on a file whose name holds TEXT when its headers are answered, or
// before its answer when they are not answered first; "slow:MS" makes every request take MS
// milliseconds more (a message read whole, after its headers when they are answered first), as
// a Maildir on a slow network share or a slow parse does. Otherwise it is a list of words
// separated by commas: "attack" (the 'X' request: ReaderAttack.h; only in the tests' copy of the
// reader, kv-mail-reader-attack, built with KV_MAIL_READER_ATTACK), "without-landlock" and
// "without-seccomp" (that means of confinement left out, as on a kernel without it).
struct TestHook {
    bool hang = false;
    std::string text;
    long slowMs = 0;
    bool attack = false;
    bool landlock = true;
    bool seccomp = true;
    mailcore::Confinement confinement;  // what is in force, for the attack's report
    void load()
    {
        const char* v = std::getenv("KV_MAIL_READER_TEST");
        if (!v)
            return;
        const std::string s = v;
        if (s.rfind("hang:", 0) == 0 || s.rfind("kill:", 0) == 0) {
            hang = s[0] == 'h';
            text = s.substr(5);
            return;
        }
        if (s.rfind("slow:", 0) == 0) {
            slowMs = std::strtol(s.c_str() + 5, nullptr, 10);
            return;
        }
        const std::string words = "," + s + ",";
        attack = words.find(",attack,") != std::string::npos;
        landlock = words.find(",without-landlock,") == std::string::npos;
        seccomp = words.find(",without-seccomp,") == std::string::npos;
    }
    void delay() const
    {
        if (slowMs > 0)
            ::usleep(static_cast<useconds_t>(slowMs) * 1000);
    }
    void act(const std::string& name) const
    {
        if (text.empty() || name.find(text) == std::string::npos)
            return;
        if (hang)
            while (true)
                ::pause();
        ::raise(SIGKILL);
    }
};

// The descriptors that came with the requests, in order; each request takes its own.
std::deque<int> received;

// A descriptor closed when the request is served.
struct Taken {
    int fd = -1;
    Taken()
    {
        if (received.empty())
            std::_Exit(2);  // a request without its file: not the window speaking
        fd = received.front();
        received.pop_front();
    }
    ~Taken() { ::close(fd); }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;
};

void answerInfo(char kind, mailcore::MessageInfo info, bool found)
{
    mailcore::wire::fitTexts(info);
    mailcore::wire::Writer w(kind);
    if (kind == 'M')
        w.u8(found ? 1 : 0);
    w.info(info);
    writeAll(w.frame());
}

void serve(const std::string& payload, const TestHook& hook)
{
    mailcore::wire::Reader r(payload.data(), payload.size());
    const char kind = r.kind();
    // A message read whole is slowed after its headers are answered (when they are answered
    // first), as a slow parse would be; other requests before they are served.
    if (kind != 'F')
        hook.delay();
#ifdef KV_MAIL_READER_ATTACK
    if (kind == 'X' && hook.attack) {
        const Taken readable;
        const Taken writable;
        writeAll(mailcore::attackFromInside(r, hook.confinement, readable.fd, writable.fd, writeAll));
        return;
    }
#endif
    const std::string name = r.str();
    if (kind == 'F') {
        const Taken message;
        bool headed = false;
        const mailcore::MessageInfo info = mailcore::parseMessageFile(message.fd, [&](const mailcore::MessageInfo& headers) {
            answerInfo('H', headers, true);
            headed = true;
            hook.delay();
            hook.act(name);
        });
        if (!headed)
            hook.delay();
        hook.act(name);
        answerInfo('M', info, true);
        return;
    }
    if (kind == 'h') {
        const Taken message;
        answerInfo('M', mailcore::parseMessageHeaders(message.fd), true);
        return;
    }
    const mailcore::MessageInfo info = r.info();
    try {
        if (kind == 'B') {
            const Taken message;
            const std::uint64_t limit = r.u64();
            if (!r.ok())
                std::_Exit(2);
            const mailcore::BodyText body = mailcore::readBodyFile(message.fd, info, static_cast<size_t>(limit));
            mailcore::wire::Writer w('T');
            w.str(body.text);
            w.u8(body.cut ? 1 : 0);
            writeAll(w.frame());
        } else if (kind == 'A') {
            const Taken message;
            const std::uint64_t j = r.u64();
            r.str();  // the target's name: the window's to write
            if (!r.ok())
                std::_Exit(2);
            std::uint64_t sent = 0;
            // Each piece is written when the next one is ready, the last with the end: a small
            // attachment goes back in one write.
            std::string piece;
            mailcore::decodeAttachment(message.fd, info, static_cast<size_t>(j), mailcore::wire::kMaxAttachmentPieceBytes,
                                       [&](const char* data, size_t size) {
                                           if (sent + size > mailcore::wire::kMaxAttachmentBytes)
                                               throw mailcore::MailError(mailcore::AttachmentWriteFailure,
                                                                         "添付ファイルが大きすぎます: " + info.attachments[j].fileName);
                                           sent += size;
                                           if (!piece.empty())
                                               writeAll(piece);
                                           mailcore::wire::pieceFrame(data, size, piece);
                                       });
            mailcore::wire::Writer done('K');
            done.u64(sent);
            writeAll(piece + done.frame());
        } else {
            std::_Exit(2);
        }
    } catch (const mailcore::MailError& e) {
        answerError(e);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The limit first, before anything is allocated for a message; hard as well as soft, so
    // nothing in this process can raise it again.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--memory") == 0) {
            const unsigned long long bytes = std::strtoull(argv[i + 1], nullptr, 10);
            const rlimit limit{bytes, bytes};
#if defined(__SANITIZE_ADDRESS__)
            // AddressSanitizer maps terabytes of shadow memory: a sanitized build's reader runs
            // without the limit (its tests of the limit are skipped).
            (void)limit;
#else
            if (bytes == 0 || ::setrlimit(RLIMIT_DATA, &limit) != 0)
                return 3;
#endif
        }
    }
    // The buffers of one message (a body of megabytes, GMime's objects) are taken from the heap
    // and kept there for the next, not mapped and unmapped for each: a page fault costs much
    // more than the bytes it brings. The limit above holds the heap all the same.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // a reader that dies on a message leaves nothing behind
    // It writes no file (an attachment goes back on the socket); should one ever come to it, a
    // reader taken over still cannot fill the disk through it.
    const rlimit fileSize{2 * static_cast<rlim_t>(mailcore::kMaxMessageFileBytes), 2 * static_cast<rlim_t>(mailcore::kMaxMessageFileBytes)};
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 0;
    TestHook hook;
    hook.load();
    // Past this much heap after a message, the reader gives what it can back; still past it,
    // it ends, so that what one message left behind never counts against the next.
    std::uint64_t mark = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--memory") == 0)
            mark = std::strtoull(argv[i + 1], nullptr, 10) / 4;

    // What it reads from disk first; then confined, before it reads any request: it opens no
    // file afterwards.
    mailcore::loadBeforeConfinement();
    hook.confinement = mailcore::confineReader(hook.landlock, hook.seccomp);
    const mailcore::Confinement& confinement = hook.confinement;
    mailcore::wire::Writer ready('R');
    ready.u8(confinement.confined() ? 1 : 0);
    ready.u8(static_cast<std::uint8_t>(confinement.landlockAbi));
    ready.u8(confinement.seccomp ? 1 : 0);
    ready.str(confinement.failure);
    writeAll(ready.frame());
    if (!confinement.confined())
        return 4;

    std::string in;
    size_t at = 0;
    char buffer[65536];
    while (true) {
        bool tooLong = false;
        const size_t n = mailcore::wire::completeFrame(in, at, &tooLong);
        if (tooLong)
            return 2;
        if (n > 0) {
            const std::string payload = in.substr(at + 4, n - 4);
            at += n;
            try {
                serve(payload, hook);
            } catch (const std::exception&) {
                std::abort();  // out of memory in the reader's own code: as GMime's allocator does
            }
            if (mark > 0 && heapBytes() > mark) {
                ::malloc_trim(0);
                if (heapBytes() > mark) {
                    writeAll(mailcore::wire::Writer('Q').frame());
                    return 0;
                }
            }
            continue;
        }
        if (at > 0) {
            in.erase(0, at);
            at = 0;
        }
        // Nothing more asked for a while: an idle reader holds no more than it needs. Not at
        // once: requests asked for one after another (attachments saved, bodies read as the
        // list is scrolled) would fault the pages given back in again each time.
        pollfd pending{0, POLLIN, 0};
        if (::poll(&pending, 1, 200) == 0)
            ::malloc_trim(0);
        const long got = mailcore::wire::receiveWithDescriptors(0, buffer, sizeof buffer, received);
        if (got == -2)
            return 2;  // more descriptors than any request carries
        if (got <= 0)
            return 0;  // the window closed its end
        in.append(buffer, static_cast<size_t>(got));
    }
}
