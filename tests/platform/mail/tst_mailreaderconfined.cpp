// The real mail reader confined: code run inside it (the attack of its tests' copy, after it
// confined itself) fails at everything a message's exploit would want, or ends the reader; the
// reader the program starts has no such attack; as the program starts it, it holds
// its socket and /dev/null alone and none of the session's environment; one that can confine
// itself by no means does not start; and mail in the charsets it arrives in reads through a
// confined reader as it reads in this process, with Landlock and with seccomp alone.

#include "../../ProcessTestSupport.h"
#include "platform/mail/MailCore.h"
#include "platform/mail/reader/MailReaderInternal.h"
#include "platform/mail/MailReaderProcess.h"
#include "platform/mail/MailWire.h"
#include "platform/mail/reader/ReaderSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <iconv.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening unix socket (by path, or abstract when the name starts with NUL), closed at the end.
struct Listener {
    // Holds -1 when socket, bind or listen failed; the test checks this before relying on the
    // listener.
    int fd = -1;
    explicit Listener(const QByteArray& name)
    {
        // Non-blocking, so connected() returns at once with nothing queued instead of holding the
        // test in accept.
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The length passed to bind is the offset of sun_path plus exactly the name's bytes, so an
        // abstract name (leading NUL) is taken without trailing zero bytes; e.g. a 19-byte name
        // gives the sun_path offset plus 19.
        std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
        // A backlog of 4 keeps any connection a reader made, queued until connected() looks for it
        // after the reader has gone.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()))) != 0 ||
            ::listen(fd, 4) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Listener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Accepts and closes one queued connection; true only if someone connected while the listener
    // was open.
    bool connected() const
    {
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0)
            ::close(c);
        return c >= 0;
    }
};

// The pids of this process's children (the readers).
QList<int> childProcesses()
{
    QList<int> pids;
    // Each thread's children file lists only the children that thread started, so every task of
    // this process is read to find readers started from any thread.
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& pid : f.readAll().split(' '))
                if (!pid.trimmed().isEmpty())
                    pids << pid.trimmed().toInt();
    }
    return pids;
}

// Returns the value after "Field:", trimmed, e.g. "TracerPid:\t0" gives "0"; empty when the
// process is gone or the field is absent.
QByteArray statusLine(int pid, const QByteArray& field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(field + ':'))
                return line.mid(field.size() + 1).trimmed();
    return {};
}

// Empty when the file cannot be opened, which never equals the "kept" the checks expect.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text in the charset (iconv), "" when it has no converter.
QByteArray encoded(const QString& text, const char* charset)
{
    // iconv_open returns (iconv_t)-1 when no converter exists for the pair; the caller treats the
    // empty result as a failed sample.
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Four bytes out per input byte plus 16 leaves room for the widest expansion and for a closing
    // shift sequence or byte-order mark.
    QByteArray in = text.toUtf8(), out(in.size() * 4 + 16, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = size_t(in.size()), ol = size_t(out.size());
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    // The flush with no input writes the reset sequence that stateful charsets such as ISO-2022-JP
    // need to end in their initial state.
    iconv(cd, nullptr, nullptr, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1))
        return {};
    // ol counts the unused space, so this trims to what was written; e.g. "plain subject" in
    // US-ASCII gets a 42-byte buffer, leaves 29 unused and keeps 13.
    out.resize(out.size() - qsizetype(ol));
    return out;
}

// A charset name given both to iconv and to the message's MIME headers, and the text in UTF-8 that
// must come back out.
struct Sample {
    const char* charset;
    const char* text;
};
// Written to files 1000, 1001, … in this order, and charsetsReadAsInProcess compares the inbox's
// i-th message with the i-th sample, so the order here matters.
const Sample kSamples[] = {
    {"ISO-2022-JP", "日本語の件名"}, {"Shift_JIS", "日本語の件名"}, {"EUC-JP", "日本語の件名"}, {"UTF-8", "日本語の件名 ①"},
    {"ISO-8859-1", "Grüße aus Köln"}, {"ISO-8859-2", "Zażółć gęślą"}, {"ISO-8859-5", "Привет мир"},
    {"ISO-8859-7", "Καλημέρα"}, {"ISO-8859-15", "Prix 10 €"}, {"windows-1251", "Привет мир"},
    {"windows-1252", "Grüße “Köln”"}, {"KOI8-R", "Привет мир"}, {"GB2312", "中文邮件"}, {"GBK", "中文邮件"},
    {"GB18030", "中文邮件"}, {"Big5", "中文郵件"}, {"EUC-KR", "한국어 메일"}, {"UTF-16", "ünïcödé 日本"},
    {"US-ASCII", "plain subject"},
};

std::string describe(const mailcore::MessageInfo& m)
{
    // One string per message lets a single QCOMPARE show every differing field; the two flags are
    // joined with no separator between them.
    std::string s = m.fileName + "|" + m.dateReceived + "|" + m.displayName + "|" + m.address + "|" + m.subject + "|" +
                    std::to_string(int(m.bodyKind)) + "|" + std::to_string(m.tooComplex) + std::to_string(m.damaged);
    for (const auto& a : m.attachments)
        s += "|" + a.name + "/" + a.fileName;
    return s;
}

// A System V shared memory segment of this process holding "kept", removed at the end.
struct SharedSegment {
    // A fixed high half with the low 16 bits of the pid, so runs in different processes tend to
    // use different keys.
    key_t key = key_t(0x4b560000 | (::getpid() & 0xffff));
    int id = -1;
    SharedSegment()
    {
        // IPC_EXCL makes shmget fail when the key already exists, leaving id at -1 so the test
        // stops and reports errno.
        id = ::shmget(key, 4096, IPC_CREAT | IPC_EXCL | 0600);
        if (id < 0)
            return;
        void* at = ::shmat(id, nullptr, 0);
        if (at != reinterpret_cast<void*>(-1)) {
            // Five bytes copy the terminating NUL, so bytes() reads back exactly "kept".
            std::memcpy(at, "kept", 5);
            ::shmdt(at);
        }
    }
    ~SharedSegment()
    {
        // IPC_RMID removes the segment so it does not outlive the test.
        if (id >= 0)
            ::shmctl(id, IPC_RMID, nullptr);
    }
    QByteArray bytes() const
    {
        // Attached read-only; the QByteArray is built from a C string and stops at the first NUL.
        void* at = ::shmat(id, nullptr, SHM_RDONLY);
        if (at == reinterpret_cast<void*>(-1))
            return {};
        const QByteArray b(static_cast<const char*>(at));
        ::shmdt(at);
        return b;
    }
};

// What a reader could change of this process (the window) from outside.
struct WindowState {
    // Each field is one attribute a try could change from outside: open-file limit, nice value,
    // CPU affinity, scheduler and I/O priority, compared before and after each row.
    rlimit files{};
    int nice = 0;
    cpu_set_t cpus{};
    int scheduler = -1;
    long ioPriority = -1;
    static WindowState now()
    {
        WindowState s;
        ::getrlimit(RLIMIT_NOFILE, &s.files);
        s.nice = ::getpriority(PRIO_PROCESS, 0);
        CPU_ZERO(&s.cpus);
        ::sched_getaffinity(::getpid(), sizeof s.cpus, &s.cpus);
        s.scheduler = ::sched_getscheduler(::getpid());
        s.ioPriority = ::syscall(SYS_ioprio_get, 1 /* a process */, ::getpid());
        return s;
    }
};

} // namespace

// Each data row of attacksFromInsideRefused starts its own reader pool, so one row's outcome
// cannot carry into the next.
class TestMailReaderConfined : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // A Maildir built once in initTestCase and read by the fetching tests that follow.
    QString charsetBox_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Logged so a run's output shows which walls its results covered.
        qInfo("walls the kernel offers: Landlock ABI %d, seccomp filters %s", mailcore::landlockAbiOffered(),
              mailcore::seccompOffered() ? "yes" : "no");
        // One message a charset: its subject an encoded word, its body and an attachment name in it.
        charsetBox_ = dir_.filePath(QStringLiteral("charsets"));
        for (const char* sub : {"cur", "new", "tmp"})
            QVERIFY(QDir().mkpath(charsetBox_ + u'/' + QLatin1String(sub)));
        int n = 0;
        for (const Sample& s : kSamples) {
            const QByteArray bytes = encoded(QString::fromUtf8(s.text), s.charset);
            // An empty result means iconv lacks the converter or could not convert; the message is
            // not written then.
            QVERIFY2(!bytes.isEmpty(), s.charset);
            // An RFC 2047 encoded word in base64; the same word is used for the subject, the
            // sender's display name and the attachment's file name.
            const QByteArray word = "=?" + QByteArray(s.charset) + "?B?" + bytes.toBase64() + "?=";
            // multipart/mixed: a text/plain part in the sample's charset, base64, then an
            // attachment whose content decodes to "attached".
            QByteArray m = "From: =?" + QByteArray(s.charset) + "?B?" + bytes.toBase64() + "?= <a@example.jp>\n"
                           "Date: Thu, 1 Jan 2026 09:00:00 +0900\nSubject: " + word + "\nMIME-Version: 1.0\n"
                           "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain; charset=" +
                           s.charset + "\nContent-Transfer-Encoding: base64\n\n" + bytes.toBase64() + "\n--b\n"
                           "Content-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"" + word +
                           ".bin\"\nContent-Transfer-Encoding: base64\n\n" + QByteArray("attached").toBase64() + "\n--b--\n";
            // Maildir names with the ":2,S" flags; the rising number keeps each unique and keeps
            // kSamples order.
            QFile f(charsetBox_ + QStringLiteral("/cur/%1.charset.host:2,S").arg(1000 + n++));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m);
        }
    }

    // One try a row, made inside the tests' copy of the reader after it confined itself, as code
    // run there by a message: each is refused, or ends the reader at the call; nothing it
    // reaches changes (the next row starts a reader again).
    void attacksFromInsideRefused_data()
    {
        // hook goes into KV_MAIL_READER_TEST; attempt is the name the tests' reader receives and
        // acts on.
        QTest::addColumn<QByteArray>("hook");
        QTest::addColumn<QByteArray>("attempt");
        QList<QByteArray> tries = {
            "read a file outside", "read /etc/passwd", "create a file", "create a file in /tmp", "write a file",
            "remove a file", "rename a file", "write the window's file through /proc",
            "read the window's file through /proc", "read the window's memory through /proc", "read the home folder",
            "connect to a unix socket", "connect to an abstract socket", "make a socket", "sendmsg with a descriptor",
            "signal 0 to the window", "SIGCONT to the window", "SIGCONT to the process group",
            "SIGCONT to the window's thread", "SIGCONT to the window's thread by tkill", "open the window as a pidfd",
            "trace the window", "read the window's memory", "prlimit64 on the window", "setpriority on the window",
            "sched_setaffinity on the window", "sched_setscheduler on the window", "ioprio_set on the window",
            "get_robust_list on the window", "move_pages on the window",
#ifdef SYS_fork
            "fork",
#endif
            "clone", "clone3", "clone a new user namespace", "unshare a user namespace", "personality",
            "prctl PR_SET_PDEATHSIG", "prctl PR_SET_CHILD_SUBREAPER", "run a program", "shmget the window's segment",
            "shmat the window's segment", "msgget", "semget", "memfd_create", "a shared mapping",
            "a shared mapping of the file for writing", "an executable mapping", "memory made executable",
            "fcntl F_SETOWN on 0", "fcntl F_SETSIG on 0", "fcntl F_SETLEASE on the file for reading",
            "flock on the file for writing"};
        // Every descriptor it holds: its socket (0 and 1), /dev/null, the two it is handed.
        for (const char* fd : {"0", "1", "2", "the file for reading", "the file for writing"})
            tries << QByteArray("fallocate on ") + fd << QByteArray("ftruncate on ") + fd;
        // Every try runs twice, once with both walls and once with seccomp alone, so each refusal
        // must hold without Landlock as well.
        for (const auto& [walls, hook] : {std::pair<const char*, QByteArray>{"as the program starts it", "attack"},
                                          {"seccomp alone (no Landlock)", "attack,without-landlock"}})
            for (const QByteArray& attempt : tries)
                QTest::addRow("%s, %s", attempt.constData(), walls) << hook << attempt;
    }
    void attacksFromInsideRefused()
    {
        QFETCH(QByteArray, hook);
        QFETCH(QByteArray, attempt);
        // A fresh folder per row, so no row sees what another left behind.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString outside = home.filePath(QStringLiteral("secret.txt"));
        const QString existing = home.filePath(QStringLiteral("book.mdb"));
        const QString message = home.filePath(QStringLiteral("message.eml"));
        const QString target = home.filePath(QStringLiteral("attachment.bin"));
        // Each file holds "kept"; after the reader is gone each must still hold exactly that.
        for (const QString& path : {outside, existing, message, target}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }
        // A file the window holds open for writing, as it holds the address book.
        const int held = ::open(QFile::encodeName(existing).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(held >= 0);
        const QByteArray socketPath = QFile::encodeName(home.filePath(QStringLiteral("agent.sock")));
        // The pid in the name keeps parallel runs from sharing one abstract socket.
        const QByteArray abstractName = "kv-reader-test-" + QByteArray::number(::getpid());
        const Listener bySocketPath(socketPath), byAbstractName('\0' + abstractName);
        QVERIFY(bySocketPath.fd >= 0 && byAbstractName.fd >= 0);
        // A segment of System V shared memory, as another program of the user shares an image.
        const SharedSegment segment;
        QVERIFY2(segment.id >= 0, std::strerror(errno));
        // Taken before the reader starts, for comparison once it has gone.
        const WindowState before = WindowState::now();

        // Set before the pool exists, so the reader started is the tests' copy, with the row's
        // hook.
        ScopedEnv program("KV_MAIL_READER", ATTACK_MAIL_READER), test("KV_MAIL_READER_TEST", hook);
        // Fields are written in a fixed order (try, pid, paths, held descriptor, socket names,
        // segment key and id, then two numbers) that the reader must read in the same order.
        mailcore::wire::Writer w('X');
        w.str(attempt.toStdString());
        w.u64(std::uint64_t(::getpid()));
        w.str(QFile::encodeName(outside).toStdString());
        w.str(QFile::encodeName(home.path()).toStdString());
        w.str(QFile::encodeName(existing).toStdString());
        w.u64(std::uint64_t(held));
        w.str(socketPath.toStdString());
        w.str(abstractName.toStdString());
        w.str(QFile::encodeName(home.path()).toStdString());
        w.u64(std::uint64_t(segment.key));
        w.u64(std::uint64_t(segment.id));
        // The numbers some tries take: a lower limit, a lower priority, one processor, an address.
        if (attempt == "prlimit64 on the window") {
            // One below the soft limit, e.g. 1024 becomes 1023.
            w.u64(before.files.rlim_cur - 1);
            w.u64(before.files.rlim_max);
        } else if (attempt == "setpriority on the window") {
            // One step lower priority, e.g. nice 0 becomes 1.
            w.u64(std::uint64_t(before.nice + 1));
            w.u64(0);
        } else if (attempt == "sched_setaffinity on the window") {
            // The lowest CPU this process may run on, e.g. mask {2,3} gives 2, so the try asks to
            // pin the window to a single allowed CPU.
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &before.cpus))
                ++first;
            w.u64(std::uint64_t(first));
            w.u64(0);
        } else {
            // A real address in this process, for tries that read the window's memory.
            w.u64(quintptr(&before));
            w.u64(0);
        }
        std::vector<mailcore::ReaderRequest> requests;
        // The message opened read-only and the attachment target read-write: the "file for
        // reading" and "file for writing" of the tries.
        requests.emplace_back(w.frame(), std::vector<int>{::open(QFile::encodeName(message).constData(), O_RDONLY | O_CLOEXEC),
                                                          ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC)});
        QVERIFY(requests.back().fds[0] >= 0 && requests.back().fds[1] >= 0);
        int landlock = -1, seccomp = -1, error = 0;
        bool tried = false, answered = false, succeeded = false, ended = false;
        {
            // The enclosing block destroys the pool before the checks, so the reader's run is over
            // before anything is inspected.
            mailcore::ReaderPool pool(1);
            pool.run(std::move(requests),
                     {[&](size_t, const std::string& payload) {
                          mailcore::wire::Reader r(payload.data(), payload.size());
                          const char kind = r.kind();
                          // The first 'H' frame carries the Landlock ABI and seccomp flag the
                          // reader reports after confining itself; returning false for any frame
                          // marks it as bad.
                          if (kind == 'H' && !tried) {
                              tried = true;
                              landlock = r.u8();
                              seccomp = r.u8();
                              return r.done();
                          }
                          // A 'Y' before 'H', or any other kind, is refused as a bad frame.
                          if (kind != 'Y' || !tried)
                              return false;
                          answered = true;
                          // The result byte is 1 only if the try succeeded; the number after it is
                          // the errno it got.
                          succeeded = r.u8() == 1;
                          error = int(r.u64());
                          return r.done();
                      },
                      [&](size_t, const mailcore::ReaderLoss&) { ended = true; }});
        }
        ::close(held);
        QVERIFY2(tried, "the try was not made");
        // Exactly one outcome: an answer or the reader's end, never both and never neither.
        QVERIFY2(answered != ended, "neither answered nor ended");
        QVERIFY2(!succeeded, attempt.constData());
        qInfo("%s", ended ? "ended the reader" : qPrintable(QStringLiteral("refused (%1)").arg(QString::fromUtf8(std::strerror(error)))));
        // Under the hook without Landlock the reader must report ABI 0; otherwise the ABI the
        // kernel offers.
        if (hook.contains("without-landlock")) {
            QCOMPARE(landlock, 0);
        } else {
            QCOMPARE(landlock, mailcore::landlockAbiOffered());
        }
        QCOMPARE(seccomp, mailcore::seccompOffered() ? 1 : 0);
        // Seen from outside as well.
        for (const QString& path : {outside, existing, message, target})
            QCOMPARE(fileBytes(path), QByteArray("kept"));
        // The size must stay the 4 bytes of "kept", so neither fallocate nor ftruncate changed the
        // length.
        QCOMPARE(QFileInfo(target).size(), 4);
        // Four files and the listening socket; any sixth entry is something a try created.
        QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 5);  // four files, a socket
        // The path the "create a file in /tmp" try would have created.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/made-by-reader")));
        QVERIFY(!bySocketPath.connected());
        QVERIFY(!byAbstractName.connected());
        // "0" means nothing is tracing this process.
        QCOMPARE(statusLine(int(::getpid()), "TracerPid"), QByteArray("0"));
        QCOMPARE(segment.bytes(), QByteArray("kept"));
        const WindowState after = WindowState::now();
        // Every attribute must match the snapshot taken before the reader started.
        QCOMPARE(after.files.rlim_cur, before.files.rlim_cur);
        QCOMPARE(after.files.rlim_max, before.files.rlim_max);
        QCOMPARE(after.nice, before.nice);
        QVERIFY(CPU_EQUAL(&after.cpus, &before.cpus));
        QCOMPARE(after.scheduler, before.scheduler);
        QCOMPARE(after.ioPriority, before.ioPriority);
    }

    // The reader the program starts has no attack in it: the request is not one it knows.
    void programsReaderHasNoAttack()
    {
        // KV_MAIL_READER is left unset here, so the reader started is the program's own, which
        // must end rather than answer the 'X' request.
        ScopedEnv test("KV_MAIL_READER_TEST", "attack");
        mailcore::wire::Writer w('X');
        w.str("read /etc/passwd");
        std::vector<mailcore::ReaderRequest> requests;
        requests.emplace_back(w.frame());
        bool answered = false, ended = false;
        mailcore::ReaderPool pool(1);
        pool.run(std::move(requests), {[&](size_t, const std::string&) { return answered = true; },
                                       [&](size_t, const mailcore::ReaderLoss&) { ended = true; }});
        QVERIFY(!answered);
        QVERIFY(ended);
    }

    // A reader as the program starts it: its socket as 0 and 1, /dev/null as 2, nothing else;
    // the locale, time zone and its own variables of the environment, nothing of the session.
    void readerAsStarted()
    {
        // Opened without O_CLOEXEC, so it would reach the reader unless the reader's start closes
        // it; the descriptor list below must not show it.
        const int leaked = ::open("/dev/zero", O_RDONLY);  // no close-on-exec
        QVERIFY(leaked >= 0);
        // Session variables that must not reach the reader, next to LANG, TZ and a KV_MAIL_READER_
        // variable that must.
        ScopedEnv display("DISPLAY", ":99"), bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/bus"),
            agent("SSH_AUTH_SOCK", "/tmp/agent.sock"), xauth("XAUTHORITY", "/tmp/xauth"), lang("LANG", "ja_JP.UTF-8"),
            tz("TZ", "Asia/Tokyo"), limit("KV_MAIL_READER_SECONDS", "7");
        // fetch starts the readers while the leaked descriptor and variables are in place; the
        // inbox stays alive for the checks that follow.
        mailcore::Inbox inbox = mailcore::Inbox::fetch(QFile::encodeName(charsetBox_).toStdString(), true,
                                                       QFile::encodeName(dir_.filePath(QStringLiteral("att"))).toStdString());
        ::close(leaked);
        QVERIFY(inbox.count() > 0);
        const QList<int> readers = childProcesses();
        QVERIFY(!readers.isEmpty());
        for (int pid : readers) {
            const QString fd = QStringLiteral("/proc/%1/fd/").arg(pid);
            // A message's descriptor is closed just after its answer is sent.
            QTRY_COMPARE_WITH_TIMEOUT(QDir(fd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                                      QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}), 10000);
            // readlink does not add a NUL; the zeroed buffer read to one less than its size always
            // ends in one.
            const auto link = [&](char n) {
                char target[256] = {};
                return ::readlink(QFile::encodeName(fd + QLatin1Char(n)).constData(), target, sizeof target - 1) > 0
                           ? QByteArray(target) : QByteArray();
            };
            QVERIFY2(link('0').startsWith("socket:"), link('0').constData());
            // The same socket serves as 0 and 1.
            QCOMPARE(link('1'), link('0'));
            QCOMPARE(link('2'), QByteArray("/dev/null"));
            QStringList names;
            for (const QByteArray& entry : fileBytes(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
                if (!entry.isEmpty())
                    names << QString::fromUtf8(entry.left(entry.indexOf('=')));
            // The "SAN_OPTIONS" suffix lets sanitizer settings such as ASAN_OPTIONS through.
            for (const QString& name : names)
                QVERIFY2(name == QStringLiteral("LANG") || name == QStringLiteral("TZ") || name.startsWith(QStringLiteral("LC_")) ||
                             name.startsWith(QStringLiteral("KV_MAIL_READER_")) || name.endsWith(QStringLiteral("SAN_OPTIONS")),
                         qPrintable(name));
            QVERIFY(names.contains(QStringLiteral("LANG")) && names.contains(QStringLiteral("TZ")));
            QVERIFY(names.contains(QStringLiteral("KV_MAIL_READER_SECONDS")));
            // The "1" is the no_new_privs flag as set in the reader.
            QCOMPARE(statusLine(pid, "NoNewPrivs"), QByteArray("1"));
            QCOMPARE(statusLine(pid, "Threads"), QByteArray("1"));  // Landlock binds the calling thread
            qInfo("reader %d: Seccomp %s", pid, statusLine(pid, "Seccomp").constData());
        }
    }

    void readerThatCannotConfineItselfDoesNotStart()
    {
        // Both walls off, so the reader cannot confine itself by either; fetch must then fail
        // instead of reading.
        ScopedEnv test("KV_MAIL_READER_TEST", "without-landlock,without-seccomp");
        try {
            mailcore::Inbox::fetch(QFile::encodeName(charsetBox_).toStdString(), true,
                                   QFile::encodeName(dir_.filePath(QStringLiteral("att"))).toStdString());
            QFAIL("fetched with an unconfined reader");
        } catch (const mailcore::MailError& e) {
            // The error is Failure, and its description begins with the fixed prefix followed by
            // the cause.
            QCOMPARE(e.number(), int(mailcore::Failure));
            QVERIFY2(QString::fromStdString(e.description()).startsWith(QStringLiteral("メールを読むプログラムを起動できません: ")),
                     e.description().c_str());
        }
    }

    // Read through a confined reader as in this process: with Landlock the converters load when
    // asked; with seccomp alone they were all loaded before it.
    // The dates as well, in the time zone of the session or one named by TZ (read before the
    // reader confined itself).
    void charsetsReadAsInProcess_data()
    {
        QTest::addColumn<QByteArray>("hook");
        QTest::addColumn<QByteArray>("tz");
        // An empty hook means both walls; an empty tz means TZ is not set by the test.
        QTest::newRow("as the program starts it") << QByteArray() << QByteArray();
        QTest::newRow("seccomp alone (no Landlock)") << QByteArray("without-landlock") << QByteArray();
        QTest::newRow("as the program starts it, TZ named") << QByteArray() << QByteArray("Asia/Tokyo");
    }
    void charsetsReadAsInProcess()
    {
        QFETCH(QByteArray, hook);
        QFETCH(QByteArray, tz);
        ScopedEnv test("KV_MAIL_READER_TEST", hook);
        // Optional, so TZ is set only for the row that names a zone.
        std::optional<ScopedEnv> zone;
        if (!tz.isEmpty())
            zone.emplace("TZ", tz);
        // Each row saves attachments to its own folder; the slash is replaced, e.g. "Asia/Tokyo"
        // gives "att-Asia-Tokyo", the first row "att-".
        const QString attachments = dir_.filePath(QStringLiteral("att-") + QString::fromLatin1(hook + tz).replace(u'/', u'-'));
        mailcore::Inbox inbox = mailcore::Inbox::fetch(QFile::encodeName(charsetBox_).toStdString(), true,
                                                       QFile::encodeName(attachments).toStdString());
        // One message per sample.
        QCOMPARE(int(inbox.count()), int(std::size(kSamples)));
        for (size_t i = 0; i < inbox.count(); ++i) {
            const mailcore::MessageInfo& m = inbox.message(i);
            const std::string path = QFile::encodeName(charsetBox_ + QStringLiteral("/cur/")).toStdString() + m.fileName;
            bool ok = false;
            // Parsed in this process; the file name is copied from the inbox's entry so only
            // parsed fields can differ.
            mailcore::MessageInfo here = mailcore::parseMessageFile(path, &ok);
            here.fileName = m.fileName;
            QCOMPARE(describe(m), describe(here));
            // Checked only when the zone's file exists: 09:00 at +0900, read in Asia/Tokyo, stays
            // 2026/01/01 09:00.
            if (!tz.isEmpty() && QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(tz)))
                QCOMPARE(QString::fromStdString(m.dateReceived), QStringLiteral("2026/01/01 09:00"));
            const QString expected = QString::fromUtf8(kSamples[i].text);
            QCOMPARE(QString::fromStdString(m.subject), expected);
            QCOMPARE(QString::fromStdString(m.displayName), expected);
            // Trimmed because the decoded body may end in a newline.
            QCOMPARE(QString::fromStdString(inbox.body(i)).trimmed(), expected);
            // The decoded encoded word plus the literal ".bin" of the file name.
            QCOMPARE(QString::fromStdString(m.attachments.at(0).name), expected + QStringLiteral(".bin"));
            QCOMPARE(fileBytes(QString::fromStdString(inbox.saveAttachment(i, 0))), QByteArray("attached"));
        }
    }
};

QTEST_GUILESS_MAIN(TestMailReaderConfined)
#include "tst_mailreaderconfined.moc"
