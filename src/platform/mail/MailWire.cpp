/*
 * Encodes and decodes the frames that the window and the reader exchange. Writer puts a kind byte
 * first and then appends fields little-endian (a u64 as 8 bytes, a string as its u64 length and
 * its bytes), and frame() prefixes a 4-byte little-endian length. Reader takes the fields back in
 * the same order; a short or out-of-range field turns ok_ false for good, and zero or empty values
 * are returned from then on. completeFrame tells a receiver when a whole frame is buffered,
 * isSoundInfo and isSoundError bound what a reader may send, and fitTexts cuts a reader's texts to
 * that bound.
 */
#include "platform/mail/MailWire.h"

#include "platform/mail/MailText.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace mailcore::wire {

Writer::Writer(char kind)
{
    out_.push_back(kind);
}

void Writer::u64(std::uint64_t v)
{
    char b[8];
    // Least significant byte first: 0x0102 gives 02 01 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out_.append(b, 8);
}

void Writer::str(const std::string& s)
{
    u64(s.size());
    out_ += s;
}

// The field order here is the order Reader::info reads them in. The four flags pack into one byte
// (hasDate 1, tooLarge 2, tooComplex 4, damaged 8), so a sound byte is at most 15.
void Writer::info(const MessageInfo& m)
{
    str(m.dateReceived);
    u64(static_cast<std::uint64_t>(m.receivedTime));
    u8(static_cast<std::uint8_t>((m.hasDate ? 1 : 0) | (m.tooLarge ? 2 : 0) | (m.tooComplex ? 4 : 0) | (m.damaged ? 8 : 0)));
    str(m.displayName);
    str(m.address);
    str(m.subject);
    u8(static_cast<std::uint8_t>(m.bodyKind));
    u64(m.bodyPart.size());
    for (int i : m.bodyPart)
        u64(static_cast<std::uint64_t>(i));
    u64(m.attachments.size());
    for (const AttachmentInfo& a : m.attachments) {
        str(a.name);
        str(a.fileName);
        u64(a.part.size());
        for (int i : a.part)
            u64(static_cast<std::uint64_t>(i));
    }
}

std::string Writer::frame() const
{
    std::string f(4, '\0');
    // The length counts the payload only, not its own 4 bytes: a 9-byte payload gives 09 00 00 00.
    const auto n = static_cast<std::uint32_t>(out_.size());
    for (int i = 0; i < 4; ++i)
        f[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return f + out_;
}

void pieceFrame(const char* data, size_t size, std::string& out)
{
    out.assign(4, '\0');
    // The length includes the 'D' kind byte: 100 data bytes give length 101 and a frame of 105
    // bytes.
    const auto n = static_cast<std::uint32_t>(size + 1);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    out += 'D';
    out.append(data, size);
}

bool Reader::take(size_t n)
{
    // Once ok_ is false every later read fails too, so a caller can read all fields and check ok()
    // or done() once at the end; comparing with what is left keeps p_ from passing end_.
    if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
        ok_ = false;
        return false;
    }
    return true;
}

char Reader::kind()
{
    return static_cast<char>(u8());
}

std::uint8_t Reader::u8()
{
    if (!take(1))
        return 0;
    return static_cast<std::uint8_t>(*p_++);
}

std::uint64_t Reader::u64()
{
    if (!take(8))
        return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(p_[i])) << (8 * i);
    p_ += 8;
    return v;
}

std::string Reader::str()
{
    const std::uint64_t n = u64();
    // A length larger than what is left fails here before any allocation, so a corrupt length
    // cannot make a huge string.
    if (!take(n))
        return {};
    std::string s(p_, n);
    p_ += n;
    return s;
}

MessageInfo Reader::info()
{
    MessageInfo m;
    m.dateReceived = str();
    m.receivedTime = static_cast<std::int64_t>(u64());
    const std::uint8_t flags = u8();
    // Unknown flag bits mark the frame bad, yet the known bits are still read.
    if (flags > 15)
        ok_ = false;
    m.hasDate = flags & 1;
    m.tooLarge = flags & 2;
    m.tooComplex = flags & 4;
    m.damaged = flags & 8;
    m.displayName = str();
    m.address = str();
    m.subject = str();
    const std::uint8_t kind = u8();
    if (kind > 2)
        ok_ = false;
    m.bodyKind = kind == 1 ? BodyKind::Plain : kind == 2 ? BodyKind::Html : BodyKind::None;
    // Counts are checked against what is left, so that a bad frame cannot make a huge vector.
    // Nor more than a sound reader sends: no path deeper than the bound, no more attachments.
    const auto path = [&](std::vector<int>& into) {
        const std::uint64_t n = u64();
        // Each index takes 8 bytes, so with 20 bytes left at most 2 indexes are accepted.
        if (n > static_cast<std::uint64_t>(kMaxMimeDepth) || n > static_cast<std::uint64_t>(end_ - p_) / 8) {
            ok_ = false;
            return;
        }
        into.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t v = u64();
            // An index above INT_MAX fails the frame; its cast value still goes in, but ok() is
            // false.
            if (v > static_cast<std::uint64_t>(INT_MAX))
                ok_ = false;
            into.push_back(static_cast<int>(v));
        }
    };
    path(m.bodyPart);
    const std::uint64_t attachments = u64();
    // Each attachment takes at least 24 bytes (two string lengths and a path count), which bounds
    // the count by what is left.
    if (attachments > kMaxMimeParts || attachments > static_cast<std::uint64_t>(end_ - p_) / 24) {
        ok_ = false;
        return m;
    }
    m.attachments.reserve(attachments);
    // The loop stops at the first failed field instead of reading on through a bad frame.
    for (std::uint64_t i = 0; i < attachments && ok_; ++i) {
        AttachmentInfo a;
        a.name = str();
        a.fileName = str();
        path(a.part);
        m.attachments.push_back(std::move(a));
    }
    return m;
}

size_t completeFrame(const std::string& buffer, size_t from, bool* tooLong)
{
    *tooLong = false;
    // Fewer than 4 bytes from `from` means the length is not known yet, and 0 means wait for more;
    // `from` must not pass buffer.size(), or the subtraction wraps.
    if (buffer.size() - from < 4)
        return 0;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= std::uint32_t(static_cast<unsigned char>(buffer[from + i])) << (8 * i);
    // A declared length over the bound is reported at once, before its bytes arrive, so the
    // receiver need not buffer them.
    if (n > kMaxFrameBytes) {
        *tooLong = true;
        return 0;
    }
    // A length of 10 with 12 bytes buffered from `from` gives 0; with 14 or more it gives 14.
    return buffer.size() - from >= 4 + size_t(n) ? 4 + size_t(n) : 0;
}

namespace {

// Valid UTF-8 without C0, DEL or C1 control characters: a header text as the reader cleans it.
bool isCleanText(const std::string& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        // The C1 controls U+0080 to U+009F are encoded C2 80 to C2 9F, so a C2 byte followed by
        // less than A0 is one; the full UTF-8 check runs after.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0)
            return false;
    }
    return isValidUtf8(s);
}

bool isSoundPath(const std::vector<int>& path)
{
    if (path.size() > static_cast<size_t>(kMaxMimeDepth))
        return false;
    for (int i : path)
        if (i < 0)
            return false;
    return true;
}

// Cut at a character boundary to at most `limit` bytes.
void cutText(std::string& s, size_t limit)
{
    if (s.size() <= limit)
        return;
    // Steps back over continuation bytes (10xxxxxx) so that the cut lands before a lead byte: "é"
    // (C3 A9) with limit 1 has s[1] = A9, cut becomes 0 and the string is emptied.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    s.resize(cut);
}

const std::string kFallbackFileName = "attachment";

} // namespace

bool isFileName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxFileNameBytes && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool isSoundInfo(const MessageInfo& m)
{
    if (m.attachments.size() > kMaxMimeParts || !isSoundPath(m.bodyPart))
        return false;
    // One running sum over the headers and then the attachment texts, so the bound covers all
    // texts together, as fitTexts counts them.
    size_t bytes = 0;
    for (const std::string* t : {&m.dateReceived, &m.displayName, &m.address, &m.subject}) {
        bytes += t->size();
        if (bytes > kMaxMessageTextBytes || !isCleanText(*t))
            return false;
    }
    for (const AttachmentInfo& a : m.attachments) {
        bytes += a.name.size() + a.fileName.size();
        if (bytes > kMaxMessageTextBytes || !isFileName(a.fileName) || !isSoundPath(a.part) || !isCleanText(a.name) ||
            !isCleanText(a.fileName))
            return false;
    }
    return true;
}

void fitTexts(MessageInfo& m)
{
    // Each attachment keeps room for the fallback name, so that every one keeps a file name.
    const size_t reserve = m.attachments.size() * kFallbackFileName.size();
    // With 3 attachments the reserve is 3 × 10 = 30 bytes, and the headers share
    // kMaxMessageTextBytes − 30.
    size_t left = kMaxMessageTextBytes > reserve ? kMaxMessageTextBytes - reserve : 0;
    for (std::string* t : {&m.dateReceived, &m.displayName, &m.address, &m.subject}) {
        cutText(*t, left);
        // cutText leaves the text no longer than left, so this subtraction never wraps.
        left -= t->size();
    }
    for (AttachmentInfo& a : m.attachments) {
        // The 10 bytes reserved for this attachment are given back first, so "attachment" always
        // fits when its file name does not.
        left += kFallbackFileName.size();  // this one's room
        if (a.fileName.size() > left)
            a.fileName = kFallbackFileName;
        left -= a.fileName.size();
        // The name gets only what its file name leaves and may be cut to empty.
        cutText(a.name, left);
        left -= a.name.size();
    }
}

bool isSoundError(std::uint64_t number, const std::string& description)
{
    // Zero is refused because it is not a failure, and the number must also fit an int.
    return number != 0 && number <= static_cast<std::uint64_t>(INT_MAX) && description.size() <= kMaxErrorTextBytes;
}

long sendWithDescriptors(int socket, const char* data, size_t size, const std::vector<int>& fds)
{
    iovec iov{const_cast<char*>(data), size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    std::vector<char> control;
    if (!fds.empty()) {
        // CMSG_SPACE sizes the buffer for all descriptors in one SCM_RIGHTS message; with no
        // descriptors msg_control stays null and no control data is sent.
        control.assign(CMSG_SPACE(sizeof(int) * fds.size()), 0);
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    while (true) {
        // MSG_DONTWAIT makes each call non-blocking; EINTR retries the whole message, and any
        // other result, short sends included, is returned as it is.
        const ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

long receiveWithDescriptors(int socket, char* buffer, size_t size, std::deque<int>& fds)
{
    // Each frame carries at most one; the kernel hands over one frame's at a time.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    iovec iov{buffer, size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    // MSG_CMSG_CLOEXEC marks the received descriptors close-on-exec at once, so a program this
    // process spawns later does not inherit them.
    do
        n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // The data after the header is count ints: a cmsg_len of CMSG_LEN(8) holds two
        // descriptors.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            fds.push_back(fd);
        }
    }
    // MSG_CTRUNC means descriptors beyond the buffer's room for 8 were dropped; those received are
    // already in fds, and -2 is returned even so.
    if (msg.msg_flags & MSG_CTRUNC)
        return -2;
    return static_cast<long>(n);
}

} // namespace mailcore::wire
