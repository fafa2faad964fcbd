// The user's Maildir: finding it, the inbox snapshot, saving attachments and deleting into the
// trash folder. Plain C++ over POSIX calls.

#include "platform/mail/MailCore.h"
#include "platform/mail/MailReaderProcess.h"
#include "platform/mail/MailWire.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailcore {

namespace {

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string uniquePart(const std::string& name)
{
    return name.substr(0, name.find(':'));
}

bool readFlag(const std::string& name)
{
    const size_t info = name.find(":2,");
    return info != std::string::npos && name.find('S', info + 3) != std::string::npos;
}

// The names of the regular files of a folder, hidden ones left out, in byte order. A folder
// that cannot be opened or listed is a Failure naming it and the reason: never an empty inbox.
std::vector<std::string> filesOf(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        throw MailError(Failure, "メールボックスのフォルダを読めません: " + folder + " (" + std::strerror(errno) + ")");
    while (true) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            const int failure = errno;
            if (failure == 0)
                break;
            ::closedir(d);
            throw MailError(Failure, "メールボックスのフォルダを読めません: " + folder + " (" + std::strerror(failure) + ")");
        }
        if (e->d_name[0] == '.')
            continue;
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN)
            continue;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::stat((folder + "/" + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string errorText(int e)
{
    return std::strerror(e);
}

// A folder (and its parents) made 0700 where missing; an existing one must be a folder, not a link.
void makeFolder(const std::string& path)
{
    if (path.empty())
        return;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw MailError(AttachmentWriteFailure, "フォルダを作成できません: " + path);
        return;
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        makeFolder(path.substr(0, slash));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw MailError(AttachmentWriteFailure, "フォルダを作成できません: " + path + " (" + errorText(errno) + ")");
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw MailError(AttachmentWriteFailure, "フォルダを作成できません: " + path);
}

// A folder name for a message: its unique name with anything but letters, digits and ".,_=+-"
// replaced, and then a hash of the original so that two names never meet.
std::string messageFolderName(const std::string& unique)
{
    std::string safe;
    bool changed = false;
    for (char c : unique) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '.' || c == ',' || c == '_' || c == '=' || c == '+' || c == '-')
            safe += c;
        else {
            safe += '_';
            changed = true;
        }
    }
    if (safe.empty() || safe[0] == '.' || safe.size() > 120) {
        safe = "m" + safe.substr(0, 120);
        changed = true;
    }
    if (changed) {
        std::uint64_t h = 1469598103934665603ULL;
        for (char c : unique)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        safe += "-";
        safe += hex;
    }
    return safe;
}

void ensureTrashFolder(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw MailError(Failure, "ごみ箱のフォルダを作成できません: " + path);
        return;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw MailError(Failure, "ごみ箱のフォルダを作成できません: " + path + " (" + errorText(errno) + ")");
}

void withoutContent(MessageInfo& info)
{
    info.bodyKind = BodyKind::None;
    info.bodyPart.clear();
    info.attachments.clear();
}

// A message file opened for a reader, which opens nothing itself: read-only, never blocking on a
// FIFO put in its place, a regular file only; added to the request's descriptors. False when it
// cannot be: *gone when it is not there any more, else it is there but cannot be read.
bool addMessageFile(ReaderRequest& request, const std::string& path, bool* gone)
{
    *gone = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *gone = errno == ENOENT;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    request.fds.push_back(fd);
    return true;
}

// A new file (0600) of a fresh ".part-" name in the folder: its descriptor and name, or -1.
int createTemporary(int folder, std::string* name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8] = {};
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        *name = ".part-";
        for (unsigned char r : random)
            *name += letters[r % (sizeof letters - 1)];
        const int fd = ::openat(folder, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// An answer holding a message's info ('H', or 'M' with its byte 1), read whole and within what
// a sound reader sends; false otherwise.
bool soundInfoAnswer(const std::string& payload, char kind, MessageInfo* info)
{
    wire::Reader r(payload.data(), payload.size());
    if (r.kind() != kind || (kind == 'M' && r.u8() != 1))
        return false;
    *info = r.info();
    return r.done() && wire::isSoundInfo(*info);
}

// An 'E' answer read whole: false when it is not one a sound reader sends.
bool soundErrorAnswer(wire::Reader& r, int* number, std::string* description)
{
    const std::uint64_t n = r.u64();
    *description = r.str();
    *number = static_cast<int>(n);
    return r.done() && wire::isSoundError(n, *description);
}

} // namespace

void checkMaildir(const std::string& folder)
{
    if (!isDirectory(folder))
        throw MailError(LoginFailure, "メールボックスが見つかりません: " + folder);
    for (const char* sub : {"cur", "new", "tmp"})
        if (!isDirectory(folder + "/" + sub))
            throw MailError(LoginFailure, "メールボックスに " + std::string(sub) + " フォルダがありません: " + folder);
}

std::string findMaildir()
{
    std::string folder;
    if (const char* m = std::getenv("MAILDIR"); m && *m) {
        folder = m;
    } else {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && *h)
            home = h;
        else if (const passwd* pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
        if (home.empty())
            throw MailError(LoginFailure, "ホームフォルダが分かりません");
        folder = home + "/Maildir";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    checkMaildir(folder);
    return folder;
}

std::string defaultAttachmentRoot(const std::string& program)
{
    std::string cache;
    if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c == '/')
        cache = c;
    else if (const char* h = std::getenv("HOME"); h && *h)
        cache = std::string(h) + "/.cache";
    else
        cache = "/tmp";
    return cache + "/" + program + "/mail-attachments";
}

namespace {

// Visits the names in new and then cur (hidden ones left out) until `visit` says to stop.
template <class Visit>
void visitMessageNames(const std::string& maildir, Visit&& visit)
{
    for (const char* folder : {"new", "cur"}) {
        DIR* d = ::opendir((maildir + "/" + folder).c_str());
        if (!d)
            continue;
        bool more = true;
        while (more) {
            const dirent* e = ::readdir(d);
            if (!e)
                break;
            if (e->d_name[0] != '.')
                more = visit(folder, e->d_name);
        }
        ::closedir(d);
        if (!more)
            return;
    }
}

// The file of a message now: found by its unique name in new or cur. "" when gone.
std::string locateIn(const std::string& maildir, const MessageInfo& m)
{
    const std::string first = maildir + "/" + m.folder + "/" + m.fileName;
    if (exists(first))
        return first;
    std::string found;
    visitMessageNames(maildir, [&](const char* folder, const char* name) {
        if (uniquePart(name) != m.uniqueName)
            return true;
        found = maildir + "/" + folder + "/" + name;
        return false;
    });
    return found;
}

// Where each message of the Maildir is now, by its unique name: folder and file name.
struct MessagePlaces {
    std::unordered_map<std::string, std::pair<const char*, std::string>> byUnique;
    bool listed = false;

    void list(const std::string& maildir)
    {
        byUnique.clear();
        visitMessageNames(maildir, [&](const char* folder, const char* name) {
            byUnique[uniquePart(name)] = {folder, name};
            return true;
        });
        listed = true;
    }
};

std::string locateOrThrow(const std::string& maildir, const MessageInfo& m)
{
    const std::string path = locateIn(maildir, m);
    if (path.empty())
        throw MailError(InvalidMessage, "メールのファイルが見つかりません: " + m.fileName);
    return path;
}

bool readable(const MessageInfo& info)
{
    return info.bodyKind != BodyKind::None && !info.tooLarge && !info.tooComplex && !info.damaged;
}

// While other messages wait, one that takes longer than this is put back until they are read:
// a few slow messages then never hold up the many ordinary ones behind them. What it took
// counts against its limit when it is read again.
std::chrono::milliseconds quickShare(const ReaderLimits& limits)
{
    return std::min(std::chrono::milliseconds(100), limits.perMessage / 4);
}

// Less than this left of a message's limit is not worth a reader's start.
constexpr std::chrono::milliseconds kLeastWorthReading{50};

} // namespace

Inbox Inbox::fetch(const std::string& maildir, bool sorted, const std::string& attachmentRoot, FetchControl* control)
{
    try {
        checkMaildir(maildir);
    } catch (const MailError& e) {
        throw MailError(Failure, e.description());
    }
    Inbox inbox;
    inbox.maildir_ = maildir;
    inbox.attachmentRoot_ = attachmentRoot;
    struct Entry {
        const char* folder;
        std::string name;
    };
    std::vector<Entry> entries;
    {
        // new is listed before cur: a message another program moves from new to cur while the
        // two are listed is then in the second listing, not in neither. One listed in both is
        // listed once, as it is in cur.
        std::vector<std::string> fresh = filesOf(maildir + "/new");
        std::unordered_set<std::string> inCur;
        for (std::string& name : filesOf(maildir + "/cur")) {
            inCur.insert(uniquePart(name));
            entries.push_back({"cur", std::move(name)});
        }
        for (std::string& name : fresh)
            if (!inCur.count(uniquePart(name)))
                entries.push_back({"new", std::move(name)});
    }
    if (control)
        control->total = entries.size();
    const std::atomic<bool>* cancel = control ? &control->cancel : nullptr;

    // Messages are read by reader processes, a few side by side, each sent its files as a
    // stream of requests, and each message costs its reader at most one time limit in all.
    // A message slower than its quick share while others wait is read again after them with
    // what is left of its limit. A message whose reader dies or runs out of time is listed by
    // its headers alone, as too complex: those the reader gave first (a large file), else,
    // when its reader died, those a reader reads again on their own in what is left of its
    // limit; one whose headers cannot be read that way, or whose limit is spent, is damaged.
    std::vector<MessageInfo> parsed(entries.size());
    std::vector<char> found(entries.size(), 0);
    std::vector<char> headed(entries.size(), 0);
    std::vector<std::chrono::milliseconds> spent(entries.size(), std::chrono::milliseconds(0));
    std::vector<char> headersOnly(entries.size(), 0);  // read again for the header block alone
    size_t lostWhole = 0;  // messages of which no reader answered anything
    inbox.readers_ = std::make_shared<ReaderPool>(readerCount(entries.size()));
    ReaderPool& pool = *inbox.readers_;
    const auto limit = pool.limits().perMessage;
    const auto left = [&](size_t i) { return limit - spent[i]; };
    // Where a message stands in the Maildir, as the list shows it.
    const auto place = [&](size_t i, MessageInfo& info) {
        info.fileName = entries[i].name;
        info.uniqueName = uniquePart(info.fileName);
        info.folder = entries[i].folder;
        info.read = info.folder == "cur" && readFlag(info.fileName);
    };
    // A message read to its end: counted, and handed to whoever lists the fetch as it goes.
    const auto finished = [&](size_t i) {
        if (!control)
            return;
        if (found[i]) {
            MessageInfo shown = parsed[i];
            place(i, shown);
            const std::lock_guard<std::mutex> lock(control->readMutex);
            control->read.push_back(std::move(shown));
        }
        control->done.fetch_add(1, std::memory_order_relaxed);
    };
    // Unreadable; `died` when its reader ended (or lied) without answering anything for it,
    // rather than spending its time.
    const auto damaged = [&](size_t i, bool died) {
        found[i] = 1;
        parsed[i] = MessageInfo();
        parsed[i].damaged = true;
        if (died)
            ++lostWhole;
        finished(i);
    };
    // Another program may rename a message (new to cur, its flags) after the listing: a file
    // not found is looked for again by its unique name where the messages are now. The folders
    // are listed once when the first file is missed, and the files missed that this listing
    // does not find are looked for again all together, with one listing more, after the reading;
    // so a fetch lists the folders at most three times, however many files go.
    MessagePlaces places;
    bool lastLook = false;       // a miss not found now is gone
    std::vector<size_t> missed;  // to be looked for again after the reading
    enum class Opened { Yes, Renamed, Unreadable, Gone, LookAgain };
    const auto open = [&](size_t i, ReaderRequest& self) {
        bool renamed = false;
        while (true) {
            bool gone = false;
            if (addMessageFile(self, maildir + "/" + entries[i].folder + "/" + entries[i].name, &gone))
                return renamed ? Opened::Renamed : Opened::Yes;
            if (!gone)
                return Opened::Unreadable;
            if (!places.listed)
                places.list(maildir);
            const auto at = places.byUnique.find(uniquePart(entries[i].name));
            if (at == places.byUnique.end() || (at->second.first == entries[i].folder && at->second.second == entries[i].name))
                return lastLook ? Opened::Gone : Opened::LookAgain;
            entries[i].folder = at->second.first;
            entries[i].name = at->second.second;
            renamed = true;
        }
    };
    // The file is opened just before its request goes out, and handed over; one gone since the
    // listing is not listed, one that cannot be read is damaged.
    const auto fileRequest = [&](char kind, size_t i, std::chrono::milliseconds budget) {
        wire::Writer w(kind);
        w.str(entries[i].name);
        ReaderRequest r(w.frame());
        r.budget = budget;
        r.open = [&, i, kind](ReaderRequest& self) {
            const Opened opened = open(i, self);
            if (opened == Opened::Renamed) {
                wire::Writer named(kind);
                named.str(entries[i].name);
                self.frame = named.frame();
            }
            if (opened == Opened::Yes || opened == Opened::Renamed)
                return true;
            if (opened == Opened::LookAgain) {
                missed.push_back(i);
                return false;
            }
            found[i] = opened == Opened::Unreadable;
            parsed[i] = MessageInfo();
            parsed[i].damaged = true;
            finished(i);
            return false;
        };
        return r;
    };
    // A message whose reader was lost, by what it answered before.
    std::vector<size_t> again;
    // Headers answered by a read that was put back: listed by them if the next read is lost too.
    std::vector<char> headedBefore(entries.size(), 0);
    const auto lostReading = [&](size_t i, const ReaderLoss& loss) {
        if (headed[i] || headedBefore[i]) {
            found[i] = 1;
            withoutContent(parsed[i]);
            parsed[i].tooComplex = true;
            finished(i);
        } else if (!loss.timedOut && left(i) >= kLeastWorthReading) {
            again.push_back(i);
        } else {
            damaged(i, !loss.timedOut);
        }
    };
    // Every answer is checked as what a sound reader sends: anything else loses the reader.
    const auto answer = [&](size_t i, const std::string& payload) {
        MessageInfo info;
        if (!payload.empty() && payload[0] == 'H') {
            // At most one, before the message's own answer.
            if (headed[i] || !soundInfoAnswer(payload, 'H', &info))
                return false;
            parsed[i] = std::move(info);
            headed[i] = 1;
            return true;
        }
        if (!soundInfoAnswer(payload, 'M', &info))
            return false;
        found[i] = 1;
        parsed[i] = std::move(info);
        if (!headersOnly[i])
            finished(i);
        return true;
    };

    std::vector<ReaderRequest> requests;
    requests.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        requests.push_back(fileRequest('F', i, std::chrono::milliseconds(0)));
    std::vector<size_t> later;
    ReaderPool::Options quick;
    quick.cancel = cancel;
    quick.quick = quickShare(pool.limits());
    if (!pool.run(std::move(requests),
                  {answer,
                   [&](size_t i, const ReaderLoss& loss) {
                       spent[i] += loss.spent;
                       if (loss.timedOut && left(i) >= kLeastWorthReading) {
                           // Read again from the start: its headers may come first again.
                           later.push_back(i);
                           headedBefore[i] = headed[i];
                           headed[i] = 0;
                       } else
                           lostReading(i, loss);
                   }},
                  quick))
        throw Cancelled();

    ReaderPool::Options plain;
    plain.cancel = cancel;
    if (!later.empty()) {
        std::sort(later.begin(), later.end());
        std::vector<ReaderRequest> slow;
        for (size_t i : later)
            slow.push_back(fileRequest('F', i, left(i)));
        if (!pool.run(std::move(slow),
                      {[&](size_t k, const std::string& payload) { return answer(later[k], payload); },
                       [&](size_t k, const ReaderLoss& loss) {
                           spent[later[k]] += loss.spent;
                           lostReading(later[k], loss);
                       }},
                      plain))
            throw Cancelled();
    }

    // The files missed that the first look did not find, looked for once more where the
    // messages are now; those still not found are gone.
    lastLook = true;
    if (!missed.empty()) {
        places.list(maildir);
        std::sort(missed.begin(), missed.end());
        std::vector<ReaderRequest> retry;
        for (size_t i : missed)
            retry.push_back(fileRequest('F', i, left(i)));
        if (!pool.run(std::move(retry),
                      {[&](size_t k, const std::string& payload) { return answer(missed[k], payload); },
                       [&](size_t k, const ReaderLoss& loss) {
                           spent[missed[k]] += loss.spent;
                           lostReading(missed[k], loss);
                       }},
                      plain))
            throw Cancelled();
    }

    if (!again.empty()) {
        std::sort(again.begin(), again.end());
        std::vector<ReaderRequest> headerRequests;
        for (size_t i : again) {
            headersOnly[i] = 1;
            headerRequests.push_back(fileRequest('h', i, left(i)));
        }
        if (!pool.run(std::move(headerRequests),
                      {[&](size_t k, const std::string& payload) {
                           // The header block alone: one answer, never headers first.
                           const size_t i = again[k];
                           if (payload[0] != 'M' || !answer(i, payload))
                               return false;
                           parsed[i].tooComplex = !parsed[i].damaged;
                           finished(i);
                           return true;
                       },
                       [&](size_t k, const ReaderLoss& loss) { damaged(again[k], !loss.timedOut); }},
                      plain))
            throw Cancelled();
    }
    // Readers that answered nothing for any message are not a list of damaged mail.
    if (!entries.empty() && lostWhole == entries.size())
        throw MailError(Failure, "メールを読むプログラムがどのメールにも答えませんでした: " + maildir);
    // The readers stay for the bodies and attachments asked for later.

    for (size_t i = 0; i < entries.size(); ++i) {
        if (!found[i])
            continue;  // gone since the listing
        MessageInfo& info = parsed[i];
        place(i, info);
        inbox.messages_.push_back(std::move(info));
    }
    if (sorted) {
        std::stable_sort(inbox.messages_.begin(), inbox.messages_.end(), [](const MessageInfo& a, const MessageInfo& b) {
            const std::int64_t ta = a.hasDate ? a.receivedTime : LLONG_MIN;
            const std::int64_t tb = b.hasDate ? b.receivedTime : LLONG_MIN;
            if (ta != tb)
                return ta < tb;
            return a.fileName < b.fileName;
        });
    }
    inbox.deleted_.assign(inbox.messages_.size(), false);
    inbox.bodies_.resize(inbox.messages_.size());
    return inbox;
}

const MessageInfo& Inbox::message(size_t index) const
{
    if (index >= messages_.size())
        throw MailError(InvalidMessage, "メールの番号が正しくありません: " + std::to_string(index));
    return messages_[index];
}

bool Inbox::deleted(size_t index) const
{
    message(index);
    return deleted_[index];
}

ReaderPool& Inbox::readers()
{
    if (!readers_)
        readers_ = std::make_shared<ReaderPool>(1);
    return *readers_;
}

bool Inbox::hasBody(size_t index) const
{
    message(index);
    return bodies_[index] != nullptr;
}

BodyJob Inbox::bodyJob(size_t index)
{
    message(index);
    const bool sequential = index > 0 && lastBodyAsked_ == index - 1;
    lastBodyAsked_ = index;
    BodyJob job = bodiesJob({index});
    // Bodies asked for one after another (the CSV list) are read ahead on every reader, so that
    // the next are read while this one is used, and each hand-over between threads serves many.
    // Only this one's failures count: a message read ahead that fails is left to be asked for
    // itself.
    if (sequential && job.asked == 1 && readable(messages_[index]))
        for (size_t i = index + 1; i < messages_.size() && job.wanted.size() < 8 * readers_->size(); ++i)
            if (!bodies_[i] && readable(messages_[i]))
                job.wanted.emplace_back(i, messages_[i]);
    return job;
}

BodyJob Inbox::bodiesJob(const std::vector<size_t>& indexes)
{
    BodyJob job;
    job.maildir = maildir_;
    readers();
    job.readers = readers_;
    for (size_t index : indexes) {
        message(index);
        if (!bodies_[index])
            job.wanted.emplace_back(index, messages_[index]);
    }
    job.asked = job.wanted.size();
    return job;
}

BodyOutcome BodyJob::run(const std::atomic<bool>* cancel) const
{
    BodyOutcome outcome;
    std::vector<size_t> asked;  // into wanted
    std::vector<ReaderRequest> requests;
    for (size_t k = 0; k < wanted.size(); ++k) {
        // Finding a file can be slow (a network share): a cancel is seen between files.
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw Cancelled();
        const MessageInfo& m = wanted[k].second;
        if (k < this->asked) {
            BodyOutcome::Asked a;
            a.index = wanted[k].first;
            outcome.asked.push_back(std::move(a));
        }
        if (!readable(m)) {
            // Nothing to read: an empty body (too large, too complex, damaged or no text).
            if (k < this->asked) {
                outcome.asked.back().answered = true;
                outcome.read.emplace_back(wanted[k].first, BodyText());
            }
            continue;
        }
        ReaderRequest r;
        bool gone = false;
        const std::string path = locateIn(maildir, m);
        if (path.empty() || !addMessageFile(r, path, &gone)) {
            // Only those asked for count; one read ahead is left to be asked for itself.
            if (k < this->asked) {
                outcome.asked.back().failed = true;
                outcome.asked.back().errorNumber = InvalidMessage;
                outcome.asked.back().errorDescription
                    = (path.empty() ? "メールのファイルが見つかりません: " : "メールのファイルを開けません: ") + m.fileName;
            }
            continue;
        }
        wire::Writer w('B');
        w.str(m.fileName);
        w.info(m);
        w.u64(kMaxBodyTextBytes);
        r.frame = w.frame();
        requests.push_back(std::move(r));
        asked.push_back(k);
    }
    if (requests.empty())
        return outcome;
    std::vector<BodyText> read(asked.size());
    std::vector<char> answered(asked.size(), 0);
    ReaderPool::Options options;
    options.cancel = cancel;
    options.resend = true;
    const bool complete = readers->run(
        std::move(requests),
        {[&](size_t k, const std::string& payload) {
             wire::Reader r(payload.data(), payload.size());
             const char kind = r.kind();
             if (kind == 'T') {
                 std::string text = r.str();
                 const std::uint8_t cut = r.u8();
                 // No longer than it was asked for.
                 if (!r.done() || cut > 1 || text.size() > kMaxBodyTextBytes)
                     return false;
                 read[k].text = std::move(text);
                 read[k].cut = cut == 1;
                 answered[k] = 1;
                 return true;
             }
             // An error answer is a failure, whatever number it carries; one no sound reader
             // sends is a bad frame.
             int number = 0;
             std::string description;
             if (kind != 'E' || !soundErrorAnswer(r, &number, &description))
                 return false;
             if (asked[k] < this->asked) {
                 for (BodyOutcome::Asked& a : outcome.asked)
                     if (a.index == wanted[asked[k]].first) {
                         a.failed = true;
                         a.errorNumber = number;
                         a.errorDescription = std::move(description);
                     }
             }
             return true;
         },
         [](size_t, const ReaderLoss&) {}},
        options);
    if (!complete)
        throw Cancelled();
    for (size_t k = 0; k < asked.size(); ++k) {
        if (!answered[k])
            continue;
        if (asked[k] < this->asked)
            for (BodyOutcome::Asked& a : outcome.asked)
                if (a.index == wanted[asked[k]].first)
                    a.answered = true;
        outcome.read.emplace_back(wanted[asked[k]].first, std::move(read[k]));
    }
    return outcome;
}

std::vector<std::pair<size_t, MailError>> Inbox::acceptBodies(BodyOutcome outcome)
{
    std::vector<std::pair<size_t, MailError>> errors;
    std::vector<std::pair<size_t, BodyText>> kept;
    for (const BodyOutcome::Asked& a : outcome.asked) {
        if (a.index >= messages_.size())
            continue;
        if (a.failed) {
            errors.emplace_back(a.index, MailError(a.errorNumber, a.errorDescription));
        } else if (!a.answered && !bodies_[a.index]) {
            // Past the reader's bounds now: from here on the message is one too complex.
            withoutContent(messages_[a.index]);
            messages_[a.index].tooComplex = true;
            kept.emplace_back(a.index, BodyText());
        }
    }
    for (auto& r : outcome.read)
        if (r.first < messages_.size() && !bodies_[r.first])
            kept.push_back(std::move(r));
    keepBodies(std::move(kept));
    return errors;
}

const std::string& Inbox::body(size_t index)
{
    if (!hasBody(index)) {
        const auto errors = acceptBodies(bodyJob(index).run());
        if (!errors.empty())
            throw errors.front().second;
    } else {
        lastBodyAsked_ = index;  // one after another, whether kept or read
    }
    if (!bodies_[index])
        throw MailError(Failure, "メールの本文を読めません: " + messages_[index].fileName);
    return bodies_[index]->text;
}

void Inbox::keepBodies(std::vector<std::pair<size_t, BodyText>> read)
{
    // The bodies kept stay bounded however many are read (the CSV list reads them all).
    constexpr size_t kKeptBodyBytes = size_t(64) << 20;
    size_t bytes = 0;
    for (const auto& r : read)
        bytes += r.second.text.size();
    if (bodyBytesKept_ + bytes > kKeptBodyBytes) {
        for (auto& kept : bodies_)
            kept.reset();
        bodyBytesKept_ = 0;
    }
    for (auto& r : read) {
        bodyBytesKept_ += r.second.text.size();
        bodies_[r.first] = std::make_unique<BodyText>(std::move(r.second));
    }
}

bool Inbox::bodyCut(size_t index)
{
    body(index);
    return bodies_[index]->cut;
}

std::string Inbox::attachmentPath(size_t index, size_t j) const
{
    const MessageInfo& m = message(index);
    if (j >= m.attachments.size())
        throw MailError(InvalidMessage, "添付ファイルの番号が正しくありません: " + std::to_string(j));
    return attachmentRoot_ + "/" + messageFolderName(m.uniqueName) + "/" + std::to_string(j) + "/" + m.attachments[j].fileName;
}

AttachmentJob Inbox::attachmentJob(size_t index, size_t j)
{
    return attachmentsJob({{index, j}});
}

AttachmentJob Inbox::attachmentsJob(const std::vector<std::pair<size_t, size_t>>& wanted)
{
    AttachmentJob job;
    job.maildir = maildir_;
    job.saves.reserve(wanted.size());
    // One copy of a message's info for all of its saves.
    std::unordered_map<size_t, std::shared_ptr<const MessageInfo>> infos;
    for (const auto& [index, j] : wanted) {
        const std::string path = attachmentPath(index, j);
        auto& info = infos[index];
        if (!info)
            info = std::make_shared<const MessageInfo>(message(index));
        AttachmentJob::Save save;
        save.info = info;
        save.attachment = j;
        save.folder = path.substr(0, path.find_last_of('/'));
        save.name = path.substr(path.find_last_of('/') + 1);
        job.saves.push_back(std::move(save));
    }
    readers();
    job.readers = readers_;
    return job;
}

std::string Inbox::saveAttachment(size_t index, size_t j)
{
    return attachmentJob(index, j).run();
}

namespace {

// One save of a job under way: its target, made when its request is first sent, in this
// program's own folder under a name checked to be one component, and what its reader sent.
struct SaveTarget {
    std::string path;
    int dir = -1;
    int fd = -1;
    std::string temp;
    std::optional<MailError> unwritable;
    int errorNumber = 0;
    std::string errorDescription;
    std::uint64_t received = 0;
    int writeError = 0;
    bool settled = false;

    // Makes the folder and a new file in it.
    void make(const std::string& folder)
    {
        try {
            makeFolder(folder);
        } catch (const MailError& e) {
            unwritable = e;
            return;
        }
        dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        fd = dir < 0 ? -1 : createTemporary(dir, &temp);
        if (fd < 0)
            unwritable = MailError(AttachmentWriteFailure, "添付ファイルを書き込めません: " + path + " (" + errorText(errno) + ")");
    }
    void discard()
    {
        if (fd >= 0) {
            ::close(fd);
            ::unlinkat(dir, temp.c_str(), 0);
        }
        if (dir >= 0)
            ::close(dir);
        fd = dir = -1;
    }
    // A piece written whole into the target; false (and the reader stopped) when it cannot be.
    bool write(const char* data, size_t size)
    {
        if (fd < 0)
            return false;
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeError = n < 0 ? errno : EIO;
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // The marked end: the file put in place under its name, inside the folder.
    std::optional<MailError> place(const std::string& name)
    {
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0 || ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
            const int e = errno;
            ::unlinkat(dir, temp.c_str(), 0);
            ::close(dir);
            dir = -1;
            return MailError(AttachmentWriteFailure, "添付ファイルを書き込めません: " + path + " (" + errorText(e) + ")");
        }
        ::close(dir);
        dir = -1;
        return std::nullopt;
    }
    // Why a save without its marked end failed: the target first, then the reader.
    MailError failure(bool lost, const MessageInfo& info) const
    {
        if (unwritable)
            return *unwritable;
        if (writeError != 0)
            return MailError(AttachmentWriteFailure, "添付ファイルを書き込めません: " + path + " (" + errorText(writeError) + ")");
        if (lost || errorDescription.empty())
            return MailError(InvalidMessage, "メールの構成が複雑すぎるため添付ファイルを読めません: " + info.fileName);
        return MailError(errorNumber, errorDescription);
    }
};

} // namespace

void AttachmentJob::run(const Saved& saved, const std::atomic<bool>* cancel) const
{
    // The reader is handed the message alone, read-only, and sends back the attachment's bytes,
    // checked as they come and written as they come (never gathered). Each save settles alone:
    // a refused name, a missing message, a bad piece or a lost reader fails that save only.
    std::vector<SaveTarget> targets(saves.size());
    const auto settle = [&](size_t k, const std::string& path, const MailError* error) {
        targets[k].settled = true;
        saved(k, path, error);
    };
    const auto fail = [&](size_t k, const MailError& error) {
        targets[k].discard();
        settle(k, std::string(), &error);
    };
    std::vector<ReaderRequest> requests;
    std::vector<size_t> saveOf;  // request -> save
    requests.reserve(saves.size());
    for (size_t k = 0; k < saves.size(); ++k) {
        const Save& s = saves[k];
        targets[k].path = s.folder + "/" + s.name;
        if (!wire::isFileName(s.name)) {
            fail(k, MailError(AttachmentWriteFailure, "添付ファイルを書き込めません: " + targets[k].path));
            continue;
        }
        ReaderRequest request;
        // The message file and the target are opened only when the request goes out, so that a
        // job of many saves holds few files open at a time.
        request.open = [this, k, &targets, &fail](ReaderRequest& r) {
            const Save& s = saves[k];
            const MessageInfo& info = *s.info;
            try {
                const std::string source = locateOrThrow(maildir, info);
                bool gone = false;
                if (!addMessageFile(r, source, &gone))
                    throw MailError(InvalidMessage, "メールのファイルを開けません: " + info.fileName);
            } catch (const MailError& e) {
                fail(k, e);
                return false;
            }
            targets[k].make(s.folder);
            if (targets[k].unwritable) {
                fail(k, *targets[k].unwritable);
                return false;
            }
            wire::Writer w('A');
            w.str(info.fileName);
            w.info(info);
            w.u64(s.attachment);
            w.str(targets[k].path);
            r.frame = w.frame();
            return true;
        };
        requests.push_back(std::move(request));
        saveOf.push_back(k);
    }
    const auto discardAll = [&] {
        for (SaveTarget& t : targets)
            t.discard();
    };
    if (requests.empty())
        return;
    bool complete = true;
    try {
        ReaderPool::Options options;
        options.cancel = cancel;
        options.resend = true;
        complete = readers->run(
            std::move(requests),
            {[&](size_t request, const std::string& payload) {
                 const size_t k = saveOf[request];
                 SaveTarget& t = targets[k];
                 const char kind = payload[0];
                 if (kind == 'D') {
                     // Pieces of a sound length, within the attachment bound, before the end.
                     const size_t size = payload.size() - 1;
                     if (size == 0 || size > wire::kMaxAttachmentPieceBytes || t.received + size > wire::kMaxAttachmentBytes)
                         return false;
                     t.received += size;
                     return t.write(payload.data() + 1, size);
                 }
                 wire::Reader r(payload.data(), payload.size());
                 r.kind();
                 if (kind == 'K') {
                     // The end, counting every byte sent: only it puts the file in place.
                     const std::uint64_t count = r.u64();
                     if (!r.done() || count != t.received || t.fd < 0)
                         return false;
                     const std::optional<MailError> unplaced = t.place(saves[k].name);
                     settle(k, unplaced ? std::string() : t.path, unplaced ? &*unplaced : nullptr);
                     return true;
                 }
                 // An error is a failure whatever its number; one no sound reader sends is a bad frame.
                 if (kind != 'E' || !soundErrorAnswer(r, &t.errorNumber, &t.errorDescription))
                     return false;
                 fail(k, t.failure(false, *saves[k].info));
                 return true;
             },
             [&](size_t request, const ReaderLoss&) {
                 const size_t k = saveOf[request];
                 if (!targets[k].settled)
                     fail(k, targets[k].failure(true, *saves[k].info));
             }},
            options);
    } catch (...) {
        discardAll();
        throw;
    }
    discardAll();
    if (!complete)
        throw Cancelled();
}

std::string AttachmentJob::run(const std::atomic<bool>* cancel) const
{
    // The job of one save is the batch of one.
    std::string path;
    std::optional<MailError> error;
    run([&](size_t, const std::string& p, const MailError* e) {
            path = p;
            if (e)
                error = *e;
        },
        cancel);
    if (error)
        throw *error;
    return path;
}

void Inbox::remove(size_t index)
{
    const MessageInfo& m = message(index);
    if (deleted_[index])
        throw MailError(MessageDeleted, "このメールは削除済みです: " + m.fileName);
    moveToTrash(maildir_, m);
    deleted_[index] = true;
}

void Inbox::markDeleted(size_t index)
{
    message(index);
    deleted_[index] = true;
}

void moveToTrash(const std::string& maildir, const MessageInfo& m)
{
    const std::string source = locateIn(maildir, m);
    if (source.empty())
        throw MailError(InvalidMessage, "メールのファイルが見つかりません: " + m.fileName);
    const std::string trash = maildir + "/.Trash";
    ensureTrashFolder(trash);
    for (const char* sub : {"cur", "new", "tmp"})
        ensureTrashFolder(trash + "/" + sub);
    std::string name = source.substr(source.find_last_of('/') + 1);
    const bool fromNew = source.compare(maildir.size() + 1, 4, "new/") == 0;
    if (fromNew && name.find(":2,") == std::string::npos)
        name += ":2,";
    const std::string target = trash + "/cur/" + name;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        int e = errno;
        if (e == EINVAL || e == ENOSYS) {
            // A file system without the no-replace rename: a second name (refused when taken),
            // then the old name removed; the message itself never goes away.
            if (::link(source.c_str(), target.c_str()) == 0) {
                ::unlink(source.c_str());
                e = 0;
            } else {
                e = errno;
            }
        }
        if (e == EEXIST)
            throw MailError(Failure, "ごみ箱に同じ名前のファイルがあります: " + name);
        if (e != 0)
            throw MailError(Failure, "メールをごみ箱へ移せません: " + m.fileName + " (" + errorText(e) + ")");
    }
}

} // namespace mailcore
