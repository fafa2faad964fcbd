// A stand-in mail reader that speaks the reader's protocol (MailWire.h) as a taken-over reader
// would: it answers every request soundly, except that for a message whose file name holds
// ".lie" it tells the lie KV_MAIL_READER_TEST names (see lies below). It reads no message.

#include "platform/mail/MailCore.h"
#include "platform/mail/MailWire.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unistd.h>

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
        const int target = take();
        const std::string bytes = lying && lie == "error-zero" ? "half" : "fake attachment\n";
        if (::write(target, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::_Exit(4);
        ::close(target);
        if (lying && lie == "error-zero") {
            wire::Writer w('E');
            w.u64(0);
            w.str("nothing went wrong");
            return send(w.frame());
        }
        return send(wire::Writer('K').frame());
    }
    std::_Exit(5);
}

} // namespace

int main()
{
    if (const char* v = std::getenv("KV_MAIL_READER_TEST"))
        lie = v;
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
