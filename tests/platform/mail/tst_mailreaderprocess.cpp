// Received mail read in reader processes: an ordinary Maildir reads exactly as the reading in
// this process does (headers, structure, bodies, saved attachments); messages built so that
// GMime's tree outgrows a count of their bytes are listed by their headers as too complex
// without this process growing; a reader killed or stalled on one message costs that message
// alone, and the next fetch reads it again; a missing reader program says so.

#include "../../ProcessTestSupport.h"
#include "MaildirMaker.h"
#include "platform/mail/MailCore.h"
#include "platform/mail/reader/MailReaderInternal.h"
#include "platform/mail/MailReaderProcess.h"
#include "platform/mail/MailWire.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// Every field a fetch fills in, as one text, so that a difference shows where it lies.
QString describe(const mailcore::MessageInfo& m)
{
    QStringList parts{QString::fromStdString(m.fileName), QString::fromStdString(m.folder), QString::number(m.read),
                      QString::fromStdString(m.dateReceived), QString::number(m.receivedTime), QString::number(m.hasDate),
                      QString::fromStdString(m.displayName), QString::fromStdString(m.address), QString::fromStdString(m.subject),
                      QString::number(int(m.bodyKind)), QString::number(m.tooLarge), QString::number(m.tooComplex),
                      QString::number(m.damaged)};
    QStringList path;
    for (int i : m.bodyPart)
        path << QString::number(i);
    parts << path.join(u'.');
    for (const mailcore::AttachmentInfo& a : m.attachments) {
        QStringList at;
        for (int i : a.part)
            at << QString::number(i);
        parts << QString::fromStdString(a.name) + u'|' + QString::fromStdString(a.fileName) + u'|' + at.join(u'.');
    }
    return parts.join(u'\n');
}

std::string pathOf(const QString& folder, const mailcore::MessageInfo& m)
{
    return QFile::encodeName(folder + u'/' + QString::fromStdString(m.folder) + u'/' + QString::fromStdString(m.fileName))
        .toStdString();
}

// The processes this one started that have not been reaped (children of any of its threads).
QList<pid_t> childProcesses()
{
    QList<pid_t> pids;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& pid : children.readAll().split(' '))
                if (!pid.trimmed().isEmpty())
                    pids << pid_t(pid.trimmed().toInt());
    }
    return pids;
}

// A process that runs no more: gone, or ended and not yet reaped by its parent.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return true;
    const char state = line.size() > close + 2 ? line.at(close + 2) : 'X';
    return state == 'Z' || state == 'X';
}

// The regular files a process holds, each as "descriptor flags", and those open for writing.
void regularFilesOf(pid_t pid, QStringList* all, QStringList* writable)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (::stat(QFile::encodeName(fds + u'/' + fd).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (!line.startsWith("flags:"))
                continue;
            const int flags = line.mid(6).trimmed().toInt(nullptr, 8);
            const QString said = QFile::symLinkTarget(fds + u'/' + fd) + u' ' + QString::number(flags, 8);
            *all << said;
            if ((flags & O_ACCMODE) != O_RDONLY)
                *writable << said;
        }
    }
}

// A request for the stand-in reader: a message (any file) read as `name`.
mailcore::ReaderRequest standInRequest(const std::string& name, const QString& file)
{
    mailcore::wire::Writer w('F');
    w.str(name);
    return mailcore::ReaderRequest(w.frame(), {::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC)});
}

// The readers a stand-in started with KV_MAIL_READER_CHILDREN wrote down, each with its child.
QList<QPair<pid_t, pid_t>> standInReaders(const QString& folder)
{
    QList<QPair<pid_t, pid_t>> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (name.contains(u'.'))
            out << qMakePair(pid_t(name.section(u'.', 0, 0).toInt()), pid_t(name.section(u'.', 1, 1).toInt()));
    return out;
}

} // namespace

class TestMailReaderProcess : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString maildir_;

    mailcore::Inbox fetch(const QString& folder, mailcore::FetchControl* control = nullptr)
    {
        return mailcore::Inbox::fetch(QFile::encodeName(folder).toStdString(), true,
                                      QFile::encodeName(dir_.filePath(QStringLiteral("attachments"))).toStdString(), control);
    }

    int indexOf(const mailcore::Inbox& inbox, const QString& fileNameStart)
    {
        for (size_t i = 0; i < inbox.count(); ++i)
            if (QString::fromStdString(inbox.message(i).fileName).startsWith(fileNameStart))
                return int(i);
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        maildir_ = dir_.filePath(QStringLiteral("box"));
        maildirmaker::Options o;
        o.seed = 39;
        o.count = 300;
        o.attachmentShare = 0.3;
        o.attachmentBytes = 5000;
        maildirmaker::makeMaildir(QFile::encodeName(maildir_).toStdString(), o);
    }

    // Every message as this process reads it with the same functions the reader runs, the
    // reader confined as the program starts it and with seccomp alone (every converter loaded
    // before it, no file opened after).
    void ordinaryInboxReadAsInProcess_data()
    {
        QTest::addColumn<QByteArray>("hook");
        QTest::newRow("as the program starts it") << QByteArray();
        QTest::newRow("seccomp alone (no Landlock)") << QByteArray("without-landlock");
    }
    void ordinaryInboxReadAsInProcess()
    {
        QFETCH(QByteArray, hook);
        ScopedEnv test("KV_MAIL_READER_TEST", hook);
        mailcore::Inbox inbox = fetch(maildir_);
        QCOMPARE(int(inbox.count()), 300);
        int attachments = 0;
        for (size_t i = 0; i < inbox.count(); ++i) {
            const mailcore::MessageInfo& m = inbox.message(i);
            const std::string path = pathOf(maildir_, m);
            bool ok = false;
            mailcore::MessageInfo here = mailcore::parseMessageFile(path, &ok);
            QVERIFY(ok);
            here.fileName = m.fileName;
            here.uniqueName = m.uniqueName;
            here.folder = m.folder;
            here.read = m.read;
            QCOMPARE(describe(m), describe(here));
            const mailcore::BodyText body = mailcore::readBodyFile(path, m);
            QCOMPARE(inbox.body(i), body.text);
            QCOMPARE(inbox.bodyCut(i), body.cut);
            for (size_t j = 0; j < m.attachments.size(); ++j, ++attachments) {
                const QString saved = QString::fromStdString(inbox.saveAttachment(i, j));
                const QString expected = dir_.filePath(QStringLiteral("expected"));
                const int fd = ::open(QFile::encodeName(expected).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                QVERIFY(fd >= 0);
                mailcore::writeAttachmentFile(path, m, j, fd, "expected");
                ::close(fd);
                QCOMPARE(fileBytes(saved), fileBytes(expected));
                QCOMPARE(QFile(saved).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
            }
        }
        QVERIFY(attachments > 30);
    }

    // Each written to about 1 MB beside the ordinary messages, under a lowered limit: GMime would
    // hold 100 to 280 MB of it; the reader ends and the message keeps its headers.
    void hostileMessagesListedByHeaders_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* const* k = maildirmaker::hostileKinds(); *k; ++k)
            QTest::newRow(*k) << QString::fromLatin1(*k);
    }
    void hostileMessagesListedByHeaders()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("a sanitized build's mail reader runs without its memory limit");
#endif
        QFETCH(QString, kind);
        const std::string bytes = maildirmaker::hostileMessage(kind.toStdString(), 1 << 20);
        // The count before the parse passes them: it is the reader's limit that holds them.
        QVERIFY(mailcore::scanMimeShape(bytes.data(), bytes.size()).withinBounds);
        const QString box = dir_.filePath(QStringLiteral("hostile-") + kind);
        QVERIFY(QDir().mkpath(box + QStringLiteral("/tmp")) && QDir().mkpath(box + QStringLiteral("/new")));
        QVERIFY(QDir().mkpath(box + QStringLiteral("/cur")));
        for (const QString& sub : {QStringLiteral("cur"), QStringLiteral("new")})
            for (const QString& name : QDir(maildir_ + u'/' + sub).entryList(QDir::Files))
                QVERIFY(::link(QFile::encodeName(maildir_ + u'/' + sub + u'/' + name).constData(),
                               QFile::encodeName(box + u'/' + sub + u'/' + name).constData()) == 0);
        writeFile(box + QStringLiteral("/cur/1900000000.hostile.host:2,S"), bytes);
        const mailcore::Inbox plain = fetch(maildir_);

        ScopedEnv memory("KV_MAIL_READER_MEMORY_MB", "32");
        resetPeak();
        const qint64 before = statusKB("VmRSS:");
        mailcore::Inbox inbox = fetch(box);
        const qint64 grown = statusKB("VmHWM:") - before;
        QVERIFY2(grown < 24 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));

        QCOMPARE(int(inbox.count()), 301);
        const int at = indexOf(inbox, QStringLiteral("1900000000.hostile"));
        QVERIFY(at >= 0);
        const mailcore::MessageInfo& m = inbox.message(size_t(at));
        QVERIFY(m.tooComplex);
        QVERIFY(!m.damaged && !m.tooLarge);
        QCOMPARE(QString::fromStdString(m.subject), kind);
        QCOMPARE(QString::fromStdString(m.displayName), QStringLiteral("Hostile"));
        QCOMPARE(QString::fromStdString(m.address), QStringLiteral("hostile@example.jp"));
        QVERIFY(m.hasDate);
        QCOMPARE(m.bodyKind, mailcore::BodyKind::None);
        QVERIFY(m.attachments.empty());
        QCOMPARE(inbox.body(size_t(at)), std::string());
        // The others as without it.
        for (size_t i = 0, j = 0; i < inbox.count(); ++i) {
            if (int(i) == at)
                continue;
            QCOMPARE(describe(inbox.message(i)), describe(plain.message(j++)));
        }
    }

    // The reader dies (SIGKILL) or stalls past the time limit on one message (after its headers
    // when it answers them first), in the middle of a fetch on several readers. A message never
    // costs more than one limit: one cut at its limit with no headers answered is unreadable,
    // one whose reader died has its headers read again in what is left of its limit.
    void readerLostOnOneMessage_data()
    {
        QTest::addColumn<QByteArray>("hook");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("killed") << QByteArray("kill:") << false;
        QTest::newRow("past the time limit") << QByteArray("hang:") << true;
    }
    void readerLostOnOneMessage()
    {
        QFETCH(QByteArray, hook);
        QFETCH(bool, timesOut);
        const mailcore::Inbox plain = fetch(maildir_);
        // A message from the middle of the fetch order, with attachments.
        size_t victim = plain.count() / 2;
        while (plain.message(victim).attachments.empty())
            ++victim;
        const std::string name = plain.message(victim).uniqueName;
        {
            ScopedEnv test("KV_MAIL_READER_TEST", hook + QByteArray::fromStdString(name));
            ScopedEnv seconds("KV_MAIL_READER_SECONDS", "0.5");
            QElapsedTimer clock;
            clock.start();
            mailcore::Inbox inbox = fetch(maildir_);
            QCOMPARE(inbox.count(), plain.count());
            // One limit of 0.5 s, and the rest of the fetch beside it.
            QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
            const bool headersFirst = !plain.message(victim).attachments.empty()
                                      && QFileInfo(QString::fromStdString(pathOf(maildir_, plain.message(victim)))).size() > 65536;
            if (timesOut && !headersFirst) {
                // Unreadable, listed without headers (first in the sorted order, as no date).
                size_t at = inbox.count();
                for (size_t i = 0; i < inbox.count(); ++i)
                    if (inbox.message(i).uniqueName == name)
                        at = i;
                QVERIFY(at < inbox.count());
                QVERIFY(inbox.message(at).damaged);
                QVERIFY(inbox.message(at).subject.empty());
                for (size_t i = 0, j = 0; i < inbox.count(); ++i) {
                    if (i == at)
                        continue;
                    if (j == victim)
                        ++j;
                    QCOMPARE(describe(inbox.message(i)), describe(plain.message(j++)));
                }
                return;
            }
            for (size_t i = 0; i < inbox.count(); ++i) {
                if (i == victim)
                    continue;
                QCOMPARE(describe(inbox.message(i)), describe(plain.message(i)));
            }
            const mailcore::MessageInfo& m = inbox.message(victim);
            QVERIFY(m.tooComplex);
            QVERIFY(m.attachments.empty());
            QCOMPARE(m.subject, plain.message(victim).subject);
            QCOMPARE(m.address, plain.message(victim).address);
            QCOMPARE(m.dateReceived, plain.message(victim).dateReceived);
            // A body asked for after it comes from a reader started again.
            QCOMPARE(inbox.body(victim + 1), mailcore::readBodyFile(pathOf(maildir_, plain.message(victim + 1)),
                                                                    plain.message(victim + 1)).text);
        }
        // The next fetch reads it whole.
        const mailcore::Inbox again = fetch(maildir_);
        QCOMPARE(describe(again.message(victim)), describe(plain.message(victim)));
    }

    // The readers kept after a fetch, killed from outside while idle (as at a refused call or a
    // crash after their last answer), at once before the next request or a while before: the
    // next body read or attachment save goes to a new reader, and the message is not held
    // against it.
    void idleReaderKilledFromOutside_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("body, a while after") << false << 50;
        QTest::newRow("body, at once") << false << 0;
        QTest::newRow("attachment, a while after") << true << 50;
        QTest::newRow("attachment, at once") << true << 0;
    }
    void idleReaderKilledFromOutside()
    {
        QFETCH(bool, save);
        QFETCH(int, afterMs);
        mailcore::Inbox inbox = fetch(maildir_);
        QCOMPARE(inbox.body(0), mailcore::readBodyFile(pathOf(maildir_, inbox.message(0)), inbox.message(0)).text);
        for (int round = 0; round < 3; ++round) {
            int killed = 0;
            for (pid_t pid : childProcesses())
                if (::kill(pid, SIGKILL) == 0)
                    ++killed;
            QVERIFY(killed >= 1);
            if (afterMs > 0)
                QTest::qWait(afterMs);
            size_t i = inbox.count() - 1 - size_t(round);
            if (!save) {
                QCOMPARE(inbox.body(i), mailcore::readBodyFile(pathOf(maildir_, inbox.message(i)), inbox.message(i)).text);
                QVERIFY(!inbox.message(i).tooComplex);
                continue;
            }
            while (inbox.message(i).attachments.empty())
                --i;
            const mailcore::MessageInfo& m = inbox.message(i);
            const QString saved = QString::fromStdString(inbox.saveAttachment(i, 0));
            const QString expected = dir_.filePath(QStringLiteral("expected"));
            const int fd = ::open(QFile::encodeName(expected).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            QVERIFY(fd >= 0);
            mailcore::writeAttachmentFile(pathOf(maildir_, m), m, 0, fd, "expected");
            ::close(fd);
            QCOMPARE(fileBytes(saved), fileBytes(expected));
        }
    }

    // Many attachments of several messages saved as one batch, dealt across the readers: each
    // save settles alone. Every file holds its attachment's bytes at its own path; a save whose
    // message file is gone, or whose name is not one component, fails alone, nothing written for
    // it; readers killed before the batch cost nothing.
    void batchOfSaves_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("every attachment of the Maildir") << QString();
        QTest::newRow("readers killed before") << QStringLiteral("killed");
        QTest::newRow("a message file gone") << QStringLiteral("gone");
        QTest::newRow("a name refused") << QStringLiteral("name");
    }
    void batchOfSaves()
    {
        QFETCH(QString, fault);
        mailcore::Inbox inbox = fetch(maildir_);
        std::vector<std::pair<size_t, size_t>> wanted;
        QList<QByteArray> expected;
        for (size_t i = 0; i < inbox.count(); ++i) {
            const mailcore::MessageInfo& m = inbox.message(i);
            for (size_t j = 0; j < m.attachments.size(); ++j) {
                wanted.emplace_back(i, j);
                const QString file = dir_.filePath(QStringLiteral("expected"));
                const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                QVERIFY(fd >= 0);
                mailcore::writeAttachmentFile(pathOf(maildir_, m), m, j, fd, "expected");
                ::close(fd);
                expected << fileBytes(file);
            }
        }
        QVERIFY(wanted.size() >= 20);
        QVERIFY(wanted.front().first != wanted.back().first);
        QDir(dir_.filePath(QStringLiteral("attachments"))).removeRecursively();
        mailcore::AttachmentJob job = inbox.attachmentsJob(wanted);
        QCOMPARE(job.saves.size(), wanted.size());
        // The failing save lies in the middle of the batch.
        const size_t failing = wanted.size() / 2;
        const QString source = QString::fromStdString(pathOf(maildir_, inbox.message(wanted[failing].first)));
        const QString hidden = dir_.filePath(QStringLiteral("hidden-message"));
        if (fault == QStringLiteral("killed")) {
            QVERIFY(!childProcesses().isEmpty());
            for (pid_t pid : childProcesses())
                ::kill(pid, SIGKILL);
        } else if (fault == QStringLiteral("gone")) {
            QVERIFY(QFile::rename(source, hidden));
        } else if (fault == QStringLiteral("name")) {
            job.saves[failing].name = "../escaped";
        }
        std::vector<std::string> paths(wanted.size());
        std::vector<int> errors(wanted.size(), 0);
        std::vector<int> told(wanted.size(), 0);
        job.run([&](size_t k, const std::string& path, const mailcore::MailError* e) {
            ++told[k];
            paths[k] = path;
            errors[k] = e ? e->number() : 0;
        });
        if (fault == QStringLiteral("gone"))
            QVERIFY(QFile::rename(hidden, source));
        const bool failsOne = fault == QStringLiteral("gone") || fault == QStringLiteral("name");
        for (size_t k = 0; k < wanted.size(); ++k) {
            QCOMPARE(told[k], 1);
            const QString path = QString::fromStdString(inbox.attachmentPath(wanted[k].first, wanted[k].second));
            if (failsOne && wanted[k].first == wanted[failing].first && (fault == QStringLiteral("gone") || k == failing)) {
                QCOMPARE(errors[k], fault == QStringLiteral("gone") ? int(mailcore::InvalidMessage)
                                                                    : int(mailcore::AttachmentWriteFailure));
                QVERIFY(paths[k].empty());
                QVERIFY(!QFile::exists(path));
                continue;
            }
            QCOMPARE(errors[k], 0);
            QCOMPARE(QString::fromStdString(paths[k]), path);
            QVERIFY2(fileBytes(path) == expected[int(k)], qPrintable(path));
        }
        QVERIFY(!QFile::exists(QString::fromStdString(job.saves[failing].folder) + QStringLiteral("/../escaped")));
        // No temporary file left behind by the save that failed.
        QDirIterator it(dir_.filePath(QStringLiteral("attachments")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().contains(QStringLiteral("/.part-")), qPrintable(it.filePath()));
    }

    // Attachments come back from the reader as a stream the window writes: the bytes written
    // are the attachment's, the window's memory does not grow with its size, and the reader
    // holds no regular file open for writing at any time of the save (watched throughout, the
    // reader paused before it starts so that it is seen holding the message).
    void attachmentsSavedAsStreams_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("bytes");
        QTest::newRow("one of 20 MB") << 1 << (20 << 20);
        QTest::newRow("300 of 10 kB") << 300 << 10240;
    }
    void attachmentsSavedAsStreams()
    {
        QFETCH(int, count);
        QFETCH(int, bytes);
        QTemporaryDir box;
        QVERIFY(box.isValid());
        for (const char* sub : {"cur", "new", "tmp"})
            QVERIFY(QDir().mkpath(box.filePath(QLatin1String(sub))));
        QRandomGenerator random(52);
        QList<QByteArray> contents;
        QByteArray message = "From: a@example.jp\nSubject: parts\nMIME-Version: 1.0\n"
                             "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nbody\n";
        for (int k = 0; k < count; ++k) {
            QByteArray content(bytes, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(content.data()), bytes / 4);
            message += "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"a"
                       + QByteArray::number(k) + ".bin\"\nContent-Transfer-Encoding: base64\n\n";
            const QByteArray encoded = content.toBase64();
            for (qsizetype at = 0; at < encoded.size(); at += 76)
                message += encoded.mid(at, 76) + '\n';
            contents << content;
        }
        message += "--b--\n";
        writeFile(box.filePath(QStringLiteral("cur/1.parts.host:2,S")), message.toStdString());
        message.clear();
        ScopedEnv slow("KV_MAIL_READER_TEST", count == 1 ? "slow:300" : "");
        mailcore::Inbox inbox = fetch(box.path());
        QCOMPARE(inbox.count(), size_t(1));
        QCOMPARE(int(inbox.message(0).attachments.size()), count);
        QStringList seen, writable;
        for (int k = 0; k < count; ++k) {
            resetPeak();
            const qint64 before = statusKB("VmRSS:");
            std::atomic<bool> done{false};
            std::string saved;
            std::thread saver([&] {
                try {
                    saved = inbox.saveAttachment(0, size_t(k));
                } catch (const mailcore::MailError& e) {
                    qWarning("%s", e.text().c_str());
                }
                done = true;
            });
            if (k == 0)
                while (!done)
                    for (pid_t pid : childProcesses())
                        regularFilesOf(pid, &seen, &writable);
            saver.join();
            const qint64 grown = statusKB("VmHWM:") - before;
            QVERIFY(!saved.empty());
            QVERIFY2(fileBytes(QString::fromStdString(saved)) == contents[k], saved.c_str());
#if !defined(__SANITIZE_ADDRESS__)
            // Pieces of 64 kB, never the attachment whole.
            QVERIFY2(grown < 8 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
#else
            Q_UNUSED(grown);
#endif
        }
        QVERIFY2(writable.isEmpty(), qPrintable(writable.join(u'\n')));
        // The watch saw the reader holding the message, read-only.
        if (count == 1)
            QVERIFY2(seen.join(u'\n').contains(QStringLiteral("1.parts.host")), qPrintable(seen.join(u'\n')));
    }

    // A reader that left a child behind (the stand-in forks one, as code run inside a reader
    // could): the child ends with its reader when the reader is cut at its time limit, when it
    // sends a bad frame, and when the pool ends (the window closes).
    void readerGroupEndsWithIt_data()
    {
        QTest::addColumn<QByteArray>("lie");
        QTest::newRow("past its time limit") << QByteArray("hang");
        QTest::newRow("a bad frame") << QByteArray("unknown-answer");
        QTest::newRow("the pool ends") << QByteArray("none");
    }
    void readerGroupEndsWithIt()
    {
        QFETCH(QByteArray, lie);
        QTemporaryDir children;
        QVERIFY(children.isValid());
        const QString message = dir_.filePath(QStringLiteral("any-message"));
        writeFile(message, "Subject: x\n\nbody\n");
        ScopedEnv program("KV_MAIL_READER", LYING_MAIL_READER);
        ScopedEnv test("KV_MAIL_READER_TEST", lie);
        ScopedEnv recorded("KV_MAIL_READER_CHILDREN", QFile::encodeName(children.path()));
        ScopedEnv seconds("KV_MAIL_READER_SECONDS", "0.5");
        {
            mailcore::ReaderPool pool(1);
            std::vector<mailcore::ReaderRequest> requests;
            requests.push_back(standInRequest("1.lie", message));
            requests.push_back(standInRequest("2.sound", message));
            QList<size_t> answered, failed;
            QVERIFY(pool.run(std::move(requests), {[&](size_t i, const std::string& payload) {
                                                       answered << i;
                                                       return payload[0] == 'M';
                                                   },
                                                   [&](size_t i, const mailcore::ReaderLoss&) { failed << i; }}));
            const auto readers = standInReaders(children.path());
            if (lie == "none") {
                QCOMPARE(answered, (QList<size_t>{0, 1}));
                QCOMPARE(readers.size(), 1);
            } else {
                QCOMPARE(failed, QList<size_t>{0});
                QVERIFY(answered.contains(1));
                QCOMPARE(readers.size(), 2);
                // The one lost and its child have ended; the other runs on, with its child.
                int running = 0;
                for (const auto& [reader, child] : readers) {
                    QTRY_VERIFY_WITH_TIMEOUT(ended(reader) == ended(child), 5000);
                    running += ended(reader) ? 0 : 1;
                }
                QCOMPARE(running, 1);
            }
        }
        for (const auto& [reader, child] : standInReaders(children.path())) {
            QTRY_VERIFY_WITH_TIMEOUT(ended(reader), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(ended(child), 5000);
        }
    }

    // A program that exits with readers running (a pool never ended, as when it quits with a
    // window open) kills their groups as it exits: a reader and the child it left end with it.
    void readersEndWhenTheProgramExits()
    {
        QTemporaryDir children;
        QVERIFY(children.isValid());
        const QString message = dir_.filePath(QStringLiteral("any-message"));
        writeFile(message, "Subject: x\n\nbody\n");
        ScopedEnv program("KV_MAIL_READER", LYING_MAIL_READER);
        ScopedEnv recorded("KV_MAIL_READER_CHILDREN", QFile::encodeName(children.path()));
        std::vector<mailcore::ReaderRequest> requests;
        requests.push_back(standInRequest("1.sound", message));
        const pid_t exiting = ::fork();
        if (exiting == 0) {
            // A program of its own: the pool is never ended, the program exits.
            auto* pool = new mailcore::ReaderPool(1);
            pool->run(std::move(requests), {[](size_t, const std::string&) { return true; }, [](size_t, const mailcore::ReaderLoss&) {}});
            std::exit(0);
        }
        QVERIFY(exiting > 0);
        int status = 0;
        QCOMPARE(::waitpid(exiting, &status, 0), exiting);
        QVERIFY(WIFEXITED(status));
        const auto readers = standInReaders(children.path());
        QCOMPARE(readers.size(), 1);
        for (const auto& [reader, child] : readers) {
            QTRY_VERIFY_WITH_TIMEOUT(ended(reader), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(ended(child), 5000);
        }
    }

    // A reader stuck on a share that stopped answering ends only when the share answers: the
    // stand-in hangs on a message, and its end is seen 4 s after its kill. Neither the cut at
    // its time limit nor a cancel (the window closing) waits for it: the next message is read
    // by another reader within its limit, the pool ends at once, and the stuck reader is
    // reaped once it has ended.
    void killedReaderNeverWaitedFor_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cut at its time limit") << false;
        QTest::newRow("cancelled (the window closes)") << true;
    }
    void killedReaderNeverWaitedFor()
    {
        QFETCH(bool, cancel);
        QTemporaryDir children;
        QVERIFY(children.isValid());
        const QString message = dir_.filePath(QStringLiteral("any-message"));
        writeFile(message, "Subject: x\n\nbody\n");
        ScopedEnv program("KV_MAIL_READER", LYING_MAIL_READER);
        ScopedEnv test("KV_MAIL_READER_TEST", "hang");
        ScopedEnv recorded("KV_MAIL_READER_CHILDREN", QFile::encodeName(children.path()));
        ScopedEnv late("KV_MAIL_READER_STALL_MS", "4000");
        ScopedEnv seconds("KV_MAIL_READER_SECONDS", cancel ? "60" : "0.5");
        std::atomic<bool> stop{false};
        std::thread closer;
        QElapsedTimer clock;
        clock.start();
        {
            mailcore::ReaderPool pool(1);
            std::vector<mailcore::ReaderRequest> requests;
            requests.push_back(standInRequest("1.lie", message));
            requests.push_back(standInRequest("2.sound", message));
            QList<size_t> answered, failed;
            mailcore::ReaderPool::Options options;
            options.cancel = &stop;
            if (cancel)
                closer = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    stop = true;
                });
            bool complete = false;
            try {
                complete = pool.run(std::move(requests),
                                    {[&](size_t i, const std::string&) {
                                         answered << i;
                                         return true;
                                     },
                                     [&](size_t i, const mailcore::ReaderLoss&) { failed << i; }},
                                    options);
            } catch (const mailcore::MailError& e) {
                if (closer.joinable())
                    closer.join();
                if (QString::fromStdString(e.description()).contains(QStringLiteral("終了コード 7")))
                    QSKIP("tracing a process is not offered here: a late end cannot be made");
                QFAIL(e.text().c_str());
            }
            if (closer.joinable())
                closer.join();
            QCOMPARE(complete, !cancel);
            if (!cancel) {
                QCOMPARE(failed, QList<size_t>{0});
                QCOMPARE(answered, QList<size_t>{1});
                QCOMPARE(pool.starts(), size_t(2));
            }
        }
        // The limit, a second reader's start and its answer; never the 4 s of the stuck one.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        const auto readers = standInReaders(children.path());
        QVERIFY(!readers.isEmpty());
        // Reaped by this process once ended: gone, not left a zombie.
        for (const auto& [reader, child] : readers)
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(reader)), 15000);
        QVERIFY(clock.elapsed() >= 4000);
    }

    // Messages that stall their reader, spread through the inbox: the others are read first,
    // each slow one costs at most one limit in all, and the fetch uses the whole pool.
    void slowMessagesHoldNothingUp()
    {
        const mailcore::Inbox plain = fetch(maildir_);
        // "M10" names M10 and M100 to M109: eleven messages in the middle of the order.
        ScopedEnv test("KV_MAIL_READER_TEST", "hang:.M10");
        ScopedEnv seconds("KV_MAIL_READER_SECONDS", "1");
        mailcore::FetchControl control;
        std::atomic<qint64> ordinaryDone{-1};
        QElapsedTimer clock;
        clock.start();
        std::thread watch([&] {
            while (control.total == 0 || control.done < control.total - 11) {
                if (clock.elapsed() > 60000)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ordinaryDone = clock.elapsed();
        });
        const mailcore::Inbox inbox = mailcore::Inbox::fetch(QFile::encodeName(maildir_).toStdString(), true,
                                                             QFile::encodeName(dir_.filePath(QStringLiteral("attachments"))).toStdString(),
                                                             &control);
        const qint64 whole = clock.elapsed();
        watch.join();
        QCOMPARE(inbox.count(), plain.count());
        QCOMPARE(control.done.load(), plain.count());
        const size_t readers = mailcore::readerCount(plain.count());
        QCOMPARE(readers, std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency())));
        // Eleven limits of a second shared by the readers, and the ordinary mail long before.
        QVERIFY2(whole < qint64(11 * 1000 / readers + 3000), qPrintable(QString::number(whole)));
        QVERIFY2(ordinaryDone >= 0 && ordinaryDone < whole - 500,
                 qPrintable(QStringLiteral("%1 of %2").arg(ordinaryDone.load()).arg(whole)));
        int slow = 0;
        for (size_t i = 0; i < inbox.count(); ++i) {
            const mailcore::MessageInfo& m = inbox.message(i);
            if (QString::fromStdString(m.fileName).contains(QStringLiteral(".M10"))) {
                QVERIFY(m.tooComplex || m.damaged);
                ++slow;
            }
        }
        QCOMPARE(slow, 11);
    }

    // Sixteen messages of nearly a megabyte of encoded words, each word in a charset name of
    // its own (real names and their aliases, and invented ones): a Subject and fifteen
    // attachment names of 60 kB, within what a header may hold. Read before the largest real
    // message a reader may hold, nothing they leave in a reader counts against it, and it reads
    // whole, as it does alone.
    void largestMessageAfterManyCharsetNames()
    {
        QTemporaryDir box;
        QVERIFY(box.isValid());
        for (const char* sub : {"cur", "new", "tmp"})
            QVERIFY(QDir().mkpath(box.filePath(QLatin1String(sub))));
        static const char* const real[] = {"ISO-8859-1", "latin1", "CP819", "ISO_8859-1", "SJIS", "Shift_JIS",
                                           "CP932", "EUC-JP", "eucJP", "ISO-2022-JP", "KOI8-R", "BIG5", "GBK",
                                           "UTF-16LE", "windows-1252", "ISO-8859-15"};
        int word = 0;
        const auto words = [&](int k) {
            std::string text;
            while (text.size() < 60000) {
                text += "=?" + std::string(word % 3 == 0 ? real[(word / 3) % 16] : "x-kv-" + std::to_string(k) + "-" + std::to_string(word))
                        + "?B?YQ==?= ";
                ++word;
            }
            return text;
        };
        for (int k = 0; k < 16; ++k) {
            std::string m = "From: a@example.jp\nDate: Mon, 1 Apr 2024 10:00:00 +0900\nSubject: " + words(k)
                            + "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
                              "--b\nContent-Type: text/plain\n\nnames\n";
            for (int a = 0; a < 15; ++a)
                m += "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"" + words(k)
                     + "\"\n\nx\n";
            m += "--b--\n";
            writeFile(box.filePath(QStringLiteral("cur/17000000%1.names.host:2,S").arg(k, 2, 10, QLatin1Char('0'))), m);
        }
        writeFile(box.filePath(QStringLiteral("cur/1800000000.big.host:2,S")), maildirmaker::bigAttachmentsMessage(9998, 4500));
        const mailcore::Inbox inbox = fetch(box.path());
        QCOMPARE(int(inbox.count()), 17);
        for (size_t i = 0; i + 1 < inbox.count(); ++i) {
            QVERIFY(!inbox.message(i).damaged && !inbox.message(i).subject.empty());
            QCOMPARE(int(inbox.message(i).attachments.size()), 15);
        }
        const mailcore::MessageInfo& big = inbox.message(inbox.count() - 1);
        QCOMPARE(big.fileName, std::string("1800000000.big.host:2,S"));
        QVERIFY(!big.tooComplex && !big.damaged);
        QCOMPARE(int(big.attachments.size()), 9998);
    }

    // Every message slower than its quick share while others wait: each is put back and read
    // again whole, within its limit, and the list is the ordinary one field for field (a large
    // file answers its headers first on both reads).
    void everyMessagePutBackReadsWhole()
    {
        QTemporaryDir box;
        QVERIFY(box.isValid());
        maildirmaker::Options o;
        o.seed = 5;
        o.count = 60;  // more than the readers hold in flight, so that some always wait
        o.attachmentShare = 0.5;
        o.attachmentBytes = 200000;
        maildirmaker::makeMaildir(QFile::encodeName(box.path()).toStdString(), o);
        const mailcore::Inbox plain = fetch(box.path());
        int large = 0;
        for (size_t i = 0; i < plain.count(); ++i)
            large += QFileInfo(QString::fromStdString(pathOf(box.path(), plain.message(i)))).size() > 65536;
        QVERIFY(large >= 2);
        ScopedEnv slow("KV_MAIL_READER_TEST", "slow:150");
        const mailcore::Inbox inbox = fetch(box.path());
        QCOMPARE(inbox.count(), plain.count());
        for (size_t i = 0; i < inbox.count(); ++i)
            QCOMPARE(describe(inbox.message(i)), describe(plain.message(i)));
    }

    // A reader program that ends before it is ready, as a broken install would: the run stops
    // after a few starts, saying why.
    void readerThatEndsAtOnce()
    {
        ScopedEnv program("KV_MAIL_READER", "/bin/false");
        mailcore::ReaderPool pool(4);
        std::vector<mailcore::ReaderRequest> requests(1000);
        for (auto& r : requests)
            r.frame = std::string("\x01\x00\x00\x00" "F", 5);
        QElapsedTimer clock;
        clock.start();
        try {
            pool.run(std::move(requests), {[](size_t, const std::string&) { return true; }, [](size_t, const mailcore::ReaderLoss&) {}});
            QFAIL("ran without a reader");
        } catch (const mailcore::MailError& e) {
            QVERIFY2(QString::fromStdString(e.description()).startsWith(QStringLiteral("メールを読むプログラムを起動できません: ")),
                     e.description().c_str());
            QVERIFY2(QString::fromStdString(e.description()).contains(QStringLiteral("終了コード 1")), e.description().c_str());
        }
        QVERIFY2(pool.starts() <= 6, qPrintable(QString::number(pool.starts())));
        QVERIFY(clock.elapsed() < 2000);
    }

    // A fetch is stopped through its flag from another thread: it ends soon, its readers killed.
    void fetchCancelled()
    {
        ScopedEnv slow("KV_MAIL_READER_TEST", "slow:100");
        mailcore::FetchControl control;
        // Joined however the fetch ends: a fetch that throws something else fails this case only.
        std::jthread stop([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            control.cancel = true;
        });
        QElapsedTimer clock;
        clock.start();
        bool cancelled = false;
        QString failure;
        try {
            fetch(maildir_, &control);
        } catch (const mailcore::Cancelled&) {
            cancelled = true;
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        stop.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(cancelled);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(control.done < control.total);
    }

    void readerProgramMissing()
    {
        ScopedEnv program("KV_MAIL_READER", QFile::encodeName(dir_.filePath(QStringLiteral("no-such-reader"))));
        try {
            fetch(maildir_);
            QFAIL("fetched without a reader");
        } catch (const mailcore::MailError& e) {
            QCOMPARE(e.number(), int(mailcore::Failure));
            QVERIFY2(QString::fromStdString(e.description()).startsWith(QStringLiteral("メールを読むプログラムを起動できません: ")),
                     e.description().c_str());
        }
    }
};

QTEST_GUILESS_MAIN(TestMailReaderProcess)
#include "tst_mailreaderprocess.moc"
