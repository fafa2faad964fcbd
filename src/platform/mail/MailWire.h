#pragma once
// What the mail window's side and the mail reader process say to each other over their socket:
// frames of a 4-byte length and a payload, the payload a kind byte and fields. Plain C++.
//
// The reader opens nothing by path: each request carries the message's file name (for error
// texts and the tests' hook only) and the message file itself, opened read-only, as a
// descriptor passed with the frame's first byte (SCM_RIGHTS):
//   'F' name [message]              -> 'H' headers (the message's own header block read alone)
//                                      for a file larger than its first read, then 'M' found info
//   'h' name [message]              -> 'M' found info of the header block alone
//   'B' name info limit [message]   -> 'T' body text, or 'E'
//   'A' name info j target [message]
//                                   -> 'D' pieces of attachment j's decoded bytes, in order,
//                                      then 'K' count, or 'E' (after any pieces)
// 'M' carries a byte 1 (found) before the info; 'T' the text and a byte 1 when it was cut.
// 'E' carries a MailError (number, description).
// 'D' carries 1 to kMaxAttachmentPieceBytes bytes and nothing else; 'K' the count of bytes of
// all the pieces (u64), which together come to at most kMaxAttachmentBytes. The reader is
// handed no file to write: it writes the pieces on its socket as any answer, and the window
// writes them into the target itself (`target` names it in error texts only). Only 'K' with
// the right count marks the end: a stream that ends otherwise, breaks a bound or miscounts
// saves nothing.
// A reader's first frame, sent as soon as it is started, says whether it runs confined: 'R' ok
// landlock-abi seccomp reason (ok 0: it could not confine itself, and ends). After a final
// answer it may send 'Q' and end: it has grown past its mark, and the requests sent after that
// answer go to another reader.

#include "platform/mail/MailCore.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace mailcore::wire {

// The largest frame either side accepts: a bound on what a message can make the window keep.
constexpr std::uint32_t kMaxFrameBytes = std::uint32_t(16) << 20;

class Writer {
public:
    explicit Writer(char kind);
    void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u64(std::uint64_t v);
    void str(const std::string& s);
    void info(const MessageInfo& m);
    // The frame: length and payload.
    std::string frame() const;

private:
    std::string out_;
};

// Reads a payload's fields; every read past its end makes ok() false.
class Reader {
public:
    Reader(const char* data, size_t size) : p_(data), end_(data + size) {}
    char kind();
    std::uint8_t u8();
    std::uint64_t u64();
    std::string str();
    MessageInfo info();
    bool ok() const { return ok_; }
    // Every field read and nothing left over: what a sound frame is.
    bool done() const { return ok_ && p_ == end_; }

private:
    bool take(size_t n);
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

// A 'D' frame of the bytes, made in `out` (kept from one piece to the next: no allocation each).
void pieceFrame(const char* data, size_t size, std::string& out);

// The length of the frame at the start of `buffer` when it is all there (4 + payload), else 0;
// `tooLong` when it declares more than kMaxFrameBytes.
size_t completeFrame(const std::string& buffer, size_t from, bool* tooLong);

// ---- What a sound reader sends, checked by the window (a reader may be taken over) ----

// The most one 'D' piece carries: a bound on what one piece makes either side hold.
constexpr size_t kMaxAttachmentPieceBytes = size_t(64) << 10;
// The most an attachment's pieces come to: no attachment decodes to more than twice the largest
// message file read whole.
constexpr std::uint64_t kMaxAttachmentBytes = 2 * std::uint64_t(kMaxMessageFileBytes);
// The most a sound reader's texts of one message come to (dates, sender, subject, attachment
// names): the header bound. The reader cuts what would pass it (fitTexts).
constexpr size_t kMaxMessageTextBytes = kMaxHeaderBlockBytes;
// The longest file name a file system takes.
constexpr size_t kMaxFileNameBytes = 255;
// The longest error description a sound reader sends (a file name and the system's reason).
constexpr size_t kMaxErrorTextBytes = 8192;

// One path component: not empty, not "." or "..", no '/' or NUL, at most kMaxFileNameBytes.
bool isFileName(const std::string& name);
// Within what the reader can send: texts valid UTF-8 without control characters and together
// within kMaxMessageTextBytes, attachment file names single components, at most kMaxMimeParts
// attachments, every part path at most kMaxMimeDepth levels of indexes that are not negative.
bool isSoundInfo(const MessageInfo& m);
// The reader's side of that bound: texts cut (at character boundaries) so that together they
// stay within kMaxMessageTextBytes, the headers first; an attachment file name that no longer
// fits becomes "attachment".
void fitTexts(MessageInfo& m);
// An 'E' answer a sound reader can send: a number that is a failure, a short description.
bool isSoundError(std::uint64_t number, const std::string& description);

// ---- Descriptors with the frames ----

// Sends bytes on a socket without blocking, the descriptors (when any) attached to the first
// byte: what was sent, or -1 with errno (EAGAIN when nothing could be).
long sendWithDescriptors(int socket, const char* data, size_t size, const std::vector<int>& fds);
// Receives what has come (blocking as the socket does), the descriptors that came with it
// appended in order, close-on-exec. -1 with errno on failure; -2 when descriptors were cut off.
long receiveWithDescriptors(int socket, char* buffer, size_t size, std::deque<int>& fds);

} // namespace mailcore::wire
