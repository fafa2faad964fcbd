#pragma once
// Pieces of the message reader shared inside the mail library. Plain C++.

#include "platform/mail/MailCore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mailcore {

// Initialises GMime once per process.
void ensureGMime();

// read(2), tried again when a signal interrupts it.
long readRetrying(int fd, char* buffer, size_t size);

// The MIME structure of a message as GMime's parser splits it: the parts at every level (each
// opened by a delimiter line), the deepest nesting (multiparts and attached messages), and where
// the message's own header block ends (its blank line included).
struct MimeShape {
    size_t parts = 0;
    int depth = 0;
    // Neither more than kMaxMimeParts parts nor deeper than kMaxMimeDepth; false also when a
    // header that decides the structure is too long to read as GMime would, and when a header
    // block holds a structured header GMime must not be given (overlongHeader).
    bool withinBounds = true;
    // A header block, at any level, breaks the bounds of its structured headers below: the
    // message is damaged.
    bool overlongHeader = false;
    std::uint64_t headerEnd = 0;
};

// Headers GMime reads while it parses a message: into parameters or addresses (Content-Type,
// Content-Disposition, From, Sender, Reply-To, To, Cc, Bcc), or decoding their encoded words
// (Subject, Date, Message-Id, Content-Id, Content-Description, Content-Location). It takes the
// square of their length (a search to the end from every mark), and parses every address
// header of a name again at each new one. No real mail holds more than this of one such name in
// a header block, in all, or more fields of it than this; a message that does is damaged, and
// such headers are never handed to GMime.
constexpr size_t kMaxStructuredHeaderBytes = size_t(64) << 10;
constexpr int kMaxStructuredHeaderFields = 100;

// The index of a structured header name among those above, -1 for any other name.
int structuredHeaderIndex(std::string_view name);
constexpr int kStructuredHeaderNames = 14;

// A header block (lines, each field with its folded lines) without the fields of every
// structured name beyond the bounds above; *removed tells whether any was taken out.
std::string readableHeaderBlock(std::string_view block, bool* removed);

// The display name and address of a From value as the reader reads them, without GMime's
// reading of the address (tests).
void readFrom(const std::string& raw, std::string* name, std::string* address);

// Counts the structure of a message from its bytes fed in order, in pieces of any size, without
// building it; it stops counting once a bound is passed. Memory: the longest line it keeps
// (kMaxHeaderBlockBytes) and one entry per level.
class MimeScanner {
public:
    MimeScanner();
    ~MimeScanner();
    MimeScanner(const MimeScanner&) = delete;
    MimeScanner& operator=(const MimeScanner&) = delete;
    // False once a bound is passed: the rest need not be fed.
    bool feed(const char* data, size_t size);
    MimeShape finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

MimeShape scanMimeShape(const char* data, size_t size);
// The shape of a file read from its current offset to its end (or until a bound is passed);
// false when reading fails.
bool scanMimeShapeFile(int fd, MimeShape* shape);
// The tree GMime builds of the bytes, counted the same way (tests hold the scan against it).
MimeShape parsedMimeShape(const std::string& bytes);

// parseMessage on a message file open for reading (read from its start; the caller closes it),
// within the bounds of MailCore.h: a small file is read in one piece, a larger one through
// GMime's file stream (its parts stay in the file), one above kMaxMessageFileBytes for its
// headers only, and so is one whose structure, counted before GMime parses it, passes
// kMaxMimeParts or kMaxMimeDepth (tooComplex). An empty file, one whose headers GMime cannot read
// or that do not end within kMaxHeaderBlockBytes, or one that cannot be read, is damaged.
// `headers`, when given, receives the message read for its header block alone before the rest
// of a file larger than its first read is counted or parsed (the reader process answers them
// first).
MessageInfo parseMessageFile(int fd, const std::function<void(const MessageInfo&)>& headers = {});
// The same on a path (tests and tools): `ok` false when the file is not there; damaged when it
// is there but cannot be opened.
MessageInfo parseMessageFile(const std::string& path, bool* ok, const std::function<void(const MessageInfo&)>& headers = {});
// A message file read for its header block alone (no body, no attachments), or damaged as
// parseMessageFile finds it.
MessageInfo parseMessageHeaders(int fd);

// The body text of a message file (readBody's text, read as a stream, at most `limit` bytes);
// "" when the file has grown past the bounds since the fetch. Throws InvalidMessage when the
// file cannot be read (the path form: opened).
BodyText readBodyFile(int fd, const MessageInfo& info, size_t limit = kMaxBodyTextBytes);
BodyText readBodyFile(const std::string& path, const MessageInfo& info, size_t limit = kMaxBodyTextBytes);

// Attachment j of a message file decoded as a stream, handed to `piece` in order, in pieces of
// at most `pieceBytes` (never all of it at once). Throws InvalidMessage when the message or its
// part cannot be read; what `piece` throws ends it.
void decodeAttachment(int messageFd, const MessageInfo& info, size_t j, size_t pieceBytes,
                      const std::function<void(const char*, size_t)>& piece);
// The same written into the open file `fd` (in this process: tests and tools). Throws as above,
// and AttachmentWriteFailure when writing fails (`name` names the target in the message).
void writeAttachmentFile(int messageFd, const MessageInfo& info, size_t j, int fd, const std::string& name);
void writeAttachmentFile(const std::string& path, const MessageInfo& info, size_t j, int fd, const std::string& name);

} // namespace mailcore
