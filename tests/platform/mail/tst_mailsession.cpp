// The mail session on a temporary Maildir: sign-on, a fetch that stays stable while the files
// are renamed or removed, read flags, attachments saved only when asked and always inside their
// folder, and deleting into the trash without renumbering.

#include "../../ProcessTestSupport.h"
#include "platform/mail/MailSession.h"
#include "platform/mail/RecordingComposer.h"
#include "MaildirMaker.h"

#include <string>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failing QVERIFY here returns only from this helper, so the calling test goes on and the
// failure is still recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every path under the folder with a hash of its bytes: what a read-only step must leave alone.
QStringList tree(const QString& folder)
{
    QStringList out;
    // Hidden entries and subdirectories are included, so a new dot-folder such as a trash, or a
    // file moved between cur and new, changes the listing.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out << QDir(folder).relativeFilePath(p) + QLatin1Char(' ') +
                   QString::fromLatin1(QCryptographicHash::hash(readFile(p), QCryptographicHash::Md5).toHex());
    }
    // Sorting makes two snapshots comparable whatever order the iterator visits entries in.
    out.sort();
    return out;
}

int modeOf(const QString& path)
{
    // The result of stat is not checked; the struct is zero-initialised, so a path that cannot be
    // stat'ed yields 0.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask keeps the permission bits plus setuid, setgid and sticky, and drops the file-type
    // bits: a regular file with mode 0100600 gives 0600.
    return st.st_mode & 07777;
}

QByteArray message(const QByteArray& subject, const QByteArray& date, const QByteArray& attachments = {})
{
    // The sender's display name is sent as a base64 UTF-8 encoded word, so the tests also check
    // that the display name is decoded.
    QByteArray m = "From: =?UTF-8?B?" + QByteArray("山田").toBase64() + "?= <yamada@example.jp>\nSubject: " + subject +
                   "\nDate: " + date + "\nMIME-Version: 1.0\n";
    // With no attachments the mail is a single text/plain part; otherwise every attachment string
    // must be a part opened by "--b", and the body is closed with "--b--".
    if (attachments.isEmpty())
        return m + "Content-Type: text/plain; charset=utf-8\n\n本文 " + subject + "\n";
    // The text part comes first, so the attachments are numbered 0, 1, 2 and so on in the order
    // they were concatenated.
    return m + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain; charset=utf-8\n\n本文 " + subject +
           "\n" + attachments + "--b--\n";
}

QByteArray attachment(const QByteArray& filename, const QByteArray& bytes)
{
    // The file name goes between the quotes as given, so path-like names such as "../../x" reach
    // the session unchanged.
    return "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"" + filename +
           "\"\nContent-Transfer-Encoding: base64\n\n" + bytes.toBase64() + "\n";
}

} // namespace

// Each test function starts from a fresh Maildir path made in init; the one temporary directory
// holds them all for the life of the test object.
class TestMailSession : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // A random name under dir_ per test function, so folders left by earlier tests never
    // interfere.
    QString maildir_;
    // A sibling of the Maildir, installed as the attachment root in init; tests check that saved
    // files land only here.
    QString attachments_;

    // mkpath also creates the Maildir folder itself, so a missing parent is not an error.
    void makeMaildir(const QString& folder)
    {
        for (const char* sub : {"cur", "new", "tmp"})
            QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub)));
    }

    // Three messages: the newest file name holds the oldest mail, so the sorted order differs.
    void fillInbox()
    {
        makeMaildir(maildir_);
        // The newest file name holds the latest date; with no info suffix in new, it is unread.
        writeFile(maildir_ + "/new/300.c.host", message("third", "Sat, 05 Dec 2026 09:00:00 +0900"));
        // The only message with the S flag, so the only one read; its four attachments are a
        // parent-relative path, an absolute path and two with the same name.
        writeFile(maildir_ + "/cur/100.a.host:2,S",
                  message("first", "Thu, 03 Dec 2026 09:00:00 +0900",
                          attachment("../../x", "AAA") + attachment("/etc/x", "BBB") + attachment("same.txt", "one") +
                              attachment("same.txt", "two")));
        // Flags R and F but no S, so unread; it has the earliest date and comes first when sorted.
        writeFile(maildir_ + "/cur/200.b.host:2,RF", message("second", "Tue, 01 Dec 2026 09:00:00 +0900"));
    }

    // A Maildir of the one message, fetched; the message chosen.
    void fetchOne(mailclient::MailMessages& m, const QByteArray& bytes)
    {
        // The caller's MailMessages keeps only the session id; the session object itself is local
        // to this helper.
        makeMaildir(maildir_);
        writeFile(maildir_ + "/cur/1.a.host:2,S", bytes);
        mailclient::MailSession s;
        s.SignOn();
        m.setSessionID(s.SessionID());
        m.Fetch();
        QCOMPARE(m.MsgCount(), 1);
        // Tests that use this helper read message 0, the only one.
        m.setMsgIndex(0);
    }

    QStringList subjects(mailclient::MailMessages& m)
    {
        QStringList out;
        // Leaves the last message selected, so callers set the index again before reading a single
        // message.
        for (int i = 0; i < m.MsgCount(); ++i) {
            m.setMsgIndex(i);
            out << m.MsgSubject();
        }
        return out;
    }

private slots:
    // Qt runs init before every test function, so each one gets its own MAILDIR and attachment
    // root.
    void init()
    {
        QVERIFY(dir_.isValid());
        // The folder is only named here, not created; each test decides what exists.
        maildir_ = dir_.path() + "/Maildir" + QString::number(QRandomGenerator::global()->generate());
        attachments_ = maildir_ + "-attachments";
        // MAILDIR tells the session where to sign on.
        qputenv("MAILDIR", QFile::encodeName(maildir_));
        mailclient::setAttachmentRoot(attachments_);
    }

    void signOnErrors_data()
    {
        // A space-separated list of subfolders to create, "file" to put a regular file at the
        // Maildir path, or empty for nothing.
        QTest::addColumn<QString>("make");  // what exists
        QTest::newRow("no folder") << "";
        QTest::newRow("a file, not a folder") << "file";
        QTest::newRow("no tmp") << "cur new";
        QTest::newRow("no cur") << "new tmp";
    }
    void signOnErrors()
    {
        QFETCH(QString, make);
        // The regular file takes the Maildir path itself, so no folder can exist there.
        if (make == "file")
            writeFile(maildir_, "x");
        else if (!make.isEmpty())
            for (const QString& sub : make.split(' '))
                QVERIFY(QDir().mkpath(maildir_ + '/' + sub));
        // The snapshot covers the whole temporary directory, proving that a failed sign-on creates
        // no missing subfolder.
        const QStringList before = tree(dir_.path());
        mailclient::MailSession s;
        try {
            s.SignOn();
            QFAIL("sign-on succeeded");
        } catch (const mailclient::MailError& e) {
            QCOMPARE(e.number(), 32003);
            QVERIFY2(e.description().contains(maildir_), qPrintable(e.text()));
            // The full text puts the number first, followed by a newline.
            QVERIFY(e.text().startsWith("32003\n"));
        }
        // A failed sign-on leaves the session id at 0.
        QCOMPARE(s.SessionID(), 0);
        QCOMPARE(tree(dir_.path()), before);
    }

    void signOnFindsHomeMaildir()
    {
        const QString home = dir_.path() + "/home" + QString::number(QRandomGenerator::global()->generate());
        makeMaildir(home + "/Maildir");
        // With MAILDIR unset, the session falls back to HOME/Maildir.
        qunsetenv("MAILDIR");
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        mailclient::MailSession s;
        s.SignOn();
        // HOME is restored before the checks, because a failing QCOMPARE returns and would
        // otherwise leave it changed for later tests.
        qputenv("HOME", oldHome);
        QCOMPARE(s.maildir(), home + "/Maildir");
        QVERIFY(s.SessionID() != 0);
        // The id is kept so a fetch on it can be tried after sign-off.
        const qint32 first = s.SessionID();
        s.SignOff();
        QCOMPARE(s.SessionID(), 0);
        mailclient::MailMessages m;
        m.setSessionID(first);
        try {
            m.Fetch();
            QFAIL("fetch on an ended session");
        } catch (const mailclient::MailError& e) {
            // Fetching with the id of an ended session is refused with its own number.
            QCOMPARE(e.number(), 32018);
        }
    }

    void fetchOrderAndFlags_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QStringList>("subjects");
        QTest::addColumn<QList<bool>>("read");
        // Sorted by Date: second (1 Dec), first (3 Dec), third (5 Dec); only "first" carries S.
        QTest::newRow("by received date") << true << QStringList{"second", "first", "third"} << QList<bool>{false, true, false};
        // Unsorted: cur by file name (100, then 200), then new (300).
        QTest::newRow("cur then new by file name") << false << QStringList{"first", "second", "third"} << QList<bool>{true, false, false};
    }
    void fetchOrderAndFlags()
    {
        QFETCH(bool, sorted);
        fillInbox();
        // Snapshot of the Maildir, so any rename from new to cur or any flag change is caught.
        const QStringList before = tree(maildir_);
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        m.setFetchSorted(sorted);
        m.Fetch();
        QTEST(subjects(m), "subjects");
        QList<bool> read;
        for (int i = 0; i < m.MsgCount(); ++i) {
            m.setMsgIndex(i);
            read << m.MsgRead();
            QCOMPARE(m.MsgOrigDisplayName(), QStringLiteral("山田"));
            QCOMPARE(m.MsgOrigAddress(), QStringLiteral("yamada@example.jp"));
        }
        QTEST(read, "read");
        m.setMsgIndex(0);
        // Message 0 has a Date header in both orders, so its received date must be filled in.
        QCOMPARE(m.MsgDateReceived().isEmpty(), false);
        // Sign-on, fetch, reading bodies and attachment paths change nothing anywhere.
        for (int i = 0; i < m.MsgCount(); ++i) {
            m.setMsgIndex(i);
            m.MsgNoteText();
            for (int j = 0; j < m.AttachmentCount(); ++j) {
                m.setAttachmentIndex(j);
                m.AttachmentPathName();
            }
        }
        QCOMPARE(tree(maildir_), before);
        // Asking for attachment paths writes nothing; only a save creates the attachment root.
        QVERIFY(!QFileInfo::exists(attachments_));
    }

    void snapshotSurvivesRenamesAndRemovals()
    {
        fillInbox();
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        // No setFetchSorted call, yet the order is the date order.
        m.Fetch();  // second, first, third
        // Another mail program reads "third" (new -> cur), flags "first" and removes "second".
        QVERIFY(QFile::rename(maildir_ + "/new/300.c.host", maildir_ + "/cur/300.c.host:2,S"));
        QVERIFY(QFile::rename(maildir_ + "/cur/100.a.host:2,S", maildir_ + "/cur/100.a.host:2,FS"));
        QVERIFY(QFile::remove(maildir_ + "/cur/200.b.host:2,RF"));

        // Count and subjects come from the fetched snapshot, not from the folder as it is now.
        QCOMPARE(m.MsgCount(), 3);
        QCOMPARE(subjects(m), (QStringList{"second", "first", "third"}));
        m.setMsgIndex(1);
        QCOMPARE(m.AttachmentCount(), 4);
        QVERIFY(m.MsgRead());
        m.setMsgIndex(2);
        // "third" is now S-flagged on disk but still reads as unread.
        QVERIFY(!m.MsgRead());  // the flags of the fetch
        QCOMPARE(m.MsgNoteText(), QStringLiteral("本文 third\n"));  // found again after the rename
        m.setMsgIndex(1);
        m.setAttachmentIndex(2);
        // Attachment 2 is the first of the two "same.txt" parts, whose bytes are "one".
        QCOMPARE(readFile(m.SaveAttachment()), QByteArray("one"));
        m.setMsgIndex(0);
        QCOMPARE(m.MsgSubject(), QStringLiteral("second"));
        try {
            // Headers listed at fetch time still answer, but a body read or a delete on the
            // removed file fails and names it.
            m.MsgNoteText();
            QFAIL("the body of a removed file was read");
        } catch (const mailclient::MailError& e) {
            QVERIFY2(e.description().contains("200.b.host"), qPrintable(e.text()));
        }
        try {
            m.Delete();
            QFAIL("a removed file was deleted");
        } catch (const mailclient::MailError& e) {
            QVERIFY2(e.description().contains("200.b.host"), qPrintable(e.text()));
        }
    }

    // A Maildir whose cur cannot be listed fails the fetch with the reason, in the background as
    // the window fetches, and the last snapshot stays; an empty cur is still an empty inbox.
    // "Too many open files" works as root too (the descriptor limit binds root, a mode does not).
    void unreadableFolderIsAnError_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("too many open files") << "descriptors";
        QTest::newRow("no permission") << "mode";
    }
    void unreadableFolderIsAnError()
    {
        QFETCH(QString, how);
        fillInbox();
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        m.Fetch();
        const QStringList before = subjects(m);
        const QString cur = maildir_ + "/cur";
        // Waits up to 30 s with QTRY, which spins the event loop so the callback can run; a null
        // error means success, otherwise it is copied into *failure.
        const auto fetchInBackground = [&](std::optional<mailclient::MailError>* failure) {
            bool finished = false;
            m.FetchInBackground({}, [&](const mailclient::MailError* e) {
                finished = true;
                if (e)
                    *failure = *e;
            });
            QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
        };
        std::optional<mailclient::MailError> failure;
        QString reason;
        // The folder that fails: cur where it alone is made unreadable; new where nothing can be
        // opened, as it is listed first.
        QString folder = cur;
        if (how == "mode") {
            // Root ignores directory permissions, so this row cannot make cur unreadable.
            if (::geteuid() == 0)
                QSKIP("a folder's mode does not refuse root");
            // Removing every permission bit makes listing cur fail with EACCES.
            QVERIFY(QFile::setPermissions(cur, QFileDevice::Permissions()));
            fetchInBackground(&failure);
            // Permissions are restored before any check, so a failing check cannot leave an
            // undeletable folder in the temporary directory.
            QFile::setPermissions(cur, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            reason = QString::fromLocal8Bit(std::strerror(EACCES));
        } else {
            // The next descriptor this process opens is past its limit.
            const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            QVERIFY(lowest >= 0);
            ::close(lowest);
            rlimit limit{};
            QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
            // Lowering the soft limit to that number makes it out of range, so the next open fails
            // with EMFILE: if lowest is 5, only descriptors 0 to 4 are allowed. The hard limit is
            // kept so the soft one can be raised again.
            const rlimit lowered{rlim_t(lowest), limit.rlim_max};
            QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
            std::optional<mailclient::MailError> syncFailure;
            try {
                // The synchronous fetch is tried under the same limit so its error can be compared
                // with the background one.
                m.Fetch();
            } catch (const mailclient::MailError& e) {
                syncFailure = e;
            }
            fetchInBackground(&failure);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            QVERIFY(syncFailure);
            // Both paths must report the same text; a missing background failure gives an empty
            // string here, so the mismatch is caught.
            QCOMPARE(syncFailure->text(), failure ? failure->text() : QString());
            reason = QString::fromLocal8Bit(std::strerror(EMFILE));
            // new is listed before cur, so with no descriptors left it is the first folder that
            // fails.
            folder = maildir_ + "/new";
        }
        QVERIFY(failure);
        QCOMPARE(failure->number(), 32002);
        // The description names the folder and the system error text in parentheses.
        QCOMPARE(failure->description(), QStringLiteral("メールボックスのフォルダを読めません: %1 (%2)").arg(folder, reason));
        // A failed fetch keeps the previous snapshot.
        QCOMPARE(subjects(m), before);

        // Empty, it is an empty inbox.
        for (const QString& name : QDir(cur).entryList(QDir::Files))
            QVERIFY(QFile::remove(cur + '/' + name));
        // This removes the last file; with cur already emptied, both folders are now empty.
        QVERIFY(QFile::remove(maildir_ + "/new/300.c.host"));
        failure.reset();
        fetchInBackground(&failure);
        // Empty folders are no error: the fetch succeeds with zero messages.
        QVERIFY2(!failure, failure ? qPrintable(failure->text()) : "");
        QCOMPARE(m.MsgCount(), 0);
    }

    void attachmentsStayInTheirFolder()
    {
        fillInbox();
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        m.Fetch();
        // In date order, index 1 is "first", the message with four attachments.
        m.setMsgIndex(1);
        QCOMPARE(m.MsgSubject(), QStringLiteral("first"));
        const QList<QByteArray> bytes{"AAA", "BBB", "one", "two"};
        // Path-like names are cut down to their last component, so both of the first two become
        // "x".
        const QStringList names{"x", "x", "same.txt", "same.txt"};
        QSet<QString> paths;
        for (int j = 0; j < 4; ++j) {
            m.setAttachmentIndex(j);
            const QString path = m.AttachmentPathName();
            // The path is known before the save and does not exist until it is made.
            QVERIFY(!QFileInfo::exists(path));
            QCOMPARE(m.SaveAttachment(), path);
            // Compared after resolving symlinks, with a trailing '/', so a sibling such as the
            // root's name plus a suffix would not pass.
            QVERIFY2(QFileInfo(path).canonicalFilePath().startsWith(QFileInfo(attachments_).canonicalFilePath() + '/'), qPrintable(path));
            QCOMPARE(QFileInfo(path).fileName(), names[j]);
            // Each attachment is saved in a subfolder named by its index, so the two "same.txt"
            // files do not collide.
            QCOMPARE(QFileInfo(path).dir().dirName(), QString::number(j));
            QCOMPARE(readFile(path), bytes[j]);
            // The file is 0600; its index folder and the attachment root are both 0700.
            QCOMPARE(modeOf(path), 0600);
            QCOMPARE(modeOf(QFileInfo(path).path()), 0700);
            QCOMPARE(modeOf(QFileInfo(QFileInfo(path).path()).path()), 0700);
            paths.insert(path);
        }
        QCOMPARE(paths.size(), 4);
        // Neither "../../x" nor "/etc/x" was written outside the root.
        QVERIFY(!QFileInfo::exists(dir_.path() + "/x"));
        QVERIFY(!QFileInfo::exists(dir_.path() + "/etc/x"));
    }

    // Several attachments saved as one batch: the paths and bytes of the saves one at a time,
    // in the order asked, a pair naming nothing failing alone. In the background, a fetch
    // started meanwhile stops the saves not written yet: the end still comes, no file is told
    // twice, and nothing half-written is left.
    void attachmentBatches()
    {
        fillInbox();
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        m.Fetch();
        m.setMsgIndex(1);
        QCOMPARE(m.MsgSubject(), QStringLiteral("first"));
        const QList<QByteArray> bytes{"AAA", "BBB", "one", "two"};
        // Pairs of message index and attachment index, out of order and with repeats; message 7
        // and attachment 9 do not exist.
        QList<std::pair<qint32, qint32>> wanted{{1, 3}, {1, 0}, {7, 0}, {1, 2}, {1, 9}, {1, 1}};
        const QList<mailclient::MailMessages::SavedAttachment> saved = m.SaveAttachments(wanted);
        // One result per pair, in the order asked, failures included.
        QCOMPARE(saved.size(), wanted.size());
        for (int k = 0; k < wanted.size(); ++k) {
            const auto [i, j] = wanted[k];
            if (i == 7 || j == 9) {
                QVERIFY(saved[k].error);
                // A pair naming nothing fails alone, with InvalidMessage.
                QCOMPARE(saved[k].error->number(), int(mailcore::InvalidMessage));
                continue;
            }
            QVERIFY2(!saved[k].error, saved[k].error ? qPrintable(saved[k].error->text()) : "");
            m.setAttachmentIndex(j);
            // A batch save gives the same path and bytes as the one-at-a-time path.
            QCOMPARE(saved[k].path, m.AttachmentPathName());
            QCOMPARE(readFile(saved[k].path), bytes[j]);
            QCOMPARE(modeOf(saved[k].path), 0600);
        }

        // Each request slowed, so that the fetch comes before the batch has ended.
        ScopedEnv slow("KV_MAIL_READER_TEST", "slow:200");
        // Earlier saves are cleared, so the files checked below come from this batch only.
        QDir(attachments_).removeRecursively();
        // A new MailMessages object fetches after the environment change, so its saves are slowed.
        mailclient::MailMessages slowed;
        slowed.setSessionID(s.SessionID());
        slowed.Fetch();
        QList<qint32> told;
        bool finished = false;
        slowed.SaveAttachmentsInBackground(
            1, 0, 4, [&](qint32 j, const QString&, const mailclient::MailError*) { told << j; },
            [&] { finished = true; });
        // Completions are never delivered inside the call itself.
        QVERIFY(told.isEmpty());  // never inside the call
        bool fetched = false;
        // Starting a fetch while saves are pending stops the saves not yet written.
        slowed.FetchInBackground({}, [&](const mailclient::MailError*) { fetched = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished && fetched, 30000);
        QVERIFY(slowed.Idle());
        // At least one of the four saves was never reported.
        QVERIFY2(told.size() < 4, qPrintable(QString::number(told.size())));
        // No attachment index is reported twice.
        QCOMPARE(QSet<qint32>(told.begin(), told.end()).size(), told.size());
        QDirIterator it(attachments_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().contains(QStringLiteral("/.part-")), qPrintable(it.filePath()));
        // Asked again after the fetch, all are written.
        told.clear();
        finished = false;
        slowed.SaveAttachmentsInBackground(
            1, 0, 4,
            [&](qint32 j, const QString& path, const mailclient::MailError* e) {
                told << j;
                QVERIFY(!e);
                QCOMPARE(readFile(path), bytes[j]);
            },
            [&] { finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
        // Completion order is not checked, only that all four indexes come back once each.
        std::sort(told.begin(), told.end());
        QCOMPARE(told, (QList<qint32>{0, 1, 2, 3}));
    }

    void deleteMovesIntoTrashWithoutRenumbering()
    {
        fillInbox();
        // Kept so the trashed file can be compared byte for byte.
        const QByteArray thirdBytes = readFile(maildir_ + "/new/300.c.host");
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        m.Fetch();  // second, first, third
        // In date order, index 2 is "third", the file in new.
        m.setMsgIndex(2);
        m.Delete();
        QVERIFY(m.MsgDeleted());
        QVERIFY(!QFileInfo::exists(maildir_ + "/new/300.c.host"));
        // A file moved from new gets an empty ":2," info suffix in .Trash/cur.
        QCOMPARE(readFile(maildir_ + "/.Trash/cur/300.c.host:2,"), thirdBytes);
        // The trash folder and its three subfolders are made with mode 0700.
        for (const char* sub : {"", "/cur", "/new", "/tmp"})
            QCOMPARE(modeOf(maildir_ + "/.Trash" + sub), 0700);
        // Same indexes, same messages; the deleted one still reads.
        QCOMPARE(subjects(m), (QStringList{"second", "first", "third"}));
        m.setMsgIndex(2);
        // A deleted message still answers from the snapshot.
        QCOMPARE(m.MsgOrigAddress(), QStringLiteral("yamada@example.jp"));
        try {
            m.Delete();
            QFAIL("deleted twice");
        } catch (const mailclient::MailError& e) {
            // A second delete of the same message is refused with its own number.
            QCOMPARE(e.number(), 32021);
        }
        m.setMsgIndex(1);
        QVERIFY(!m.MsgDeleted());
        // A file of the same name in the trash is never replaced.
        writeFile(maildir_ + "/.Trash/cur/200.b.host:2,RF", "older");
        m.setMsgIndex(0);
        try {
            m.Delete();
            QFAIL("replaced a file in the trash");
        } catch (const mailclient::MailError& e) {
            QVERIFY(e.description().contains("200.b.host"));
        }
        // The refused delete leaves the message undeleted, the trash file unchanged and the
        // original in place.
        QVERIFY(!m.MsgDeleted());
        QCOMPARE(readFile(maildir_ + "/.Trash/cur/200.b.host:2,RF"), QByteArray("older"));
        QVERIFY(QFileInfo::exists(maildir_ + "/cur/200.b.host:2,RF"));
        // A message renamed since the fetch is found by its unique name.
        QVERIFY(QFile::rename(maildir_ + "/cur/100.a.host:2,S", maildir_ + "/cur/100.a.host:2,RS"));
        m.setMsgIndex(1);
        m.Delete();
        // The file reaches the trash under its current name, flags included.
        QVERIFY(QFileInfo::exists(maildir_ + "/.Trash/cur/100.a.host:2,RS"));
        // The next fetch lists what is left.
        m.Fetch();
        // Of the three, only "second" was refused, so it alone remains.
        QCOMPARE(subjects(m), QStringList{"second"});
    }

    // The window follows a delete with a send through the client's dialog: no compose window may
    // open then, while a message being composed still goes to it.
    void sendWithDialog_data()
    {
        QTest::addColumn<bool>("deleteFirst");
        QTest::addColumn<int>("requests");
        QTest::newRow("after a delete: nothing") << true << 0;
        QTest::newRow("while composing: the compose window") << false << 1;
    }
    void sendWithDialog()
    {
        QFETCH(bool, deleteFirst);
        fillInbox();
        mailclient::RecordingComposer composer;
        // Installs the recording composer for this scope, so compose requests are counted instead
        // of opened.
        mailclient::ScopedComposer scoped(&composer);
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        m.Fetch();
        // Sets up a message being composed, with one recipient.
        m.Compose();
        m.setRecipIndex(0);
        m.setRecipAddress(QStringLiteral("a@example.jp"));
        // In the first row a delete comes between composing and sending.
        if (deleteFirst) {
            m.setMsgIndex(0);
            m.Delete();
        }
        m.Send(true);
        // Counts the compose requests that reached the composer: none after a delete, one
        // otherwise.
        QTEST(int(composer.requests.size()), "requests");
    }

    // Long bodies in every charset and encoding are cut at 1 MB between lines, so that no
    // character or shift sequence is split and the text stays the mail's own.
    void bodiesReadWithinBounds_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("html");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        // 3 × 1048576 / 30 = 104857 lines; the HTML row uses three times as many.
        const int many = 3 * (1 << 20) / 30;
        QTest::newRow("utf-8, 3 MB") << "utf-8" << "8bit" << false << many << true;
        QTest::newRow("shift_jis, 3 MB") << "shift_jis" << "8bit" << false << many << true;
        QTest::newRow("iso-2022-jp, 3 MB") << "iso-2022-jp" << "7bit" << false << many << true;
        QTest::newRow("euc-jp, 3 MB") << "euc-jp" << "8bit" << false << many << true;
        QTest::newRow("base64 utf-8, 3 MB") << "utf-8" << "base64" << false << many << true;
        QTest::newRow("html, 9 MB") << "utf-8" << "8bit" << true << 3 * many << true;
        // 100 lines stays under the bound and must come back unchanged.
        QTest::newRow("short: whole") << "shift_jis" << "8bit" << false << 100 << false;
    }
    void bodiesReadWithinBounds()
    {
        QFETCH(QString, charset);
        QFETCH(QString, encoding);
        QFETCH(bool, html);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        makeMaildir(maildir_);
        // Kana, kanji and symbols in one line, so every charset conversion has work to do.
        const QString line = QStringLiteral("日本語の本文です①㈱髙。");
        QString text;
        for (int i = 0; i < lines; ++i)
            text += (html ? QStringLiteral("<p>") + line + QStringLiteral("</p>") : line) + u'\n';
        // maildirmaker converts the UTF-8 text into the row's charset.
        QByteArray content = QByteArray::fromStdString(maildirmaker::encodeText(text.toStdString(), charset.toStdString()));
        // The base64 row encodes the whole converted body, matching its Content-Transfer-Encoding
        // header.
        if (encoding == "base64")
            content = content.toBase64();
        writeFile(maildir_ + "/cur/1.a.host:2,S",
                  "From: a@example.jp\nSubject: long\nMIME-Version: 1.0\nContent-Type: text/" + QByteArray(html ? "html" : "plain")
                      + "; charset=" + charset.toLatin1() + "\nContent-Transfer-Encoding: " + encoding.toLatin1() + "\n\n"
                      + content);
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        m.Fetch();
        m.setMsgIndex(0);
        const QString body = m.MsgNoteText();
        QCOMPARE(m.MsgNoteTextCut(), cut);
        QVERIFY(!m.MsgTooLarge());
        // The bound is measured on the UTF-8 form of the body returned.
        QVERIFY(body.toUtf8().size() <= qsizetype(mailcore::kMaxBodyTextBytes));
        // No replacement character means no multi-byte character or shift sequence was split.
        QVERIFY(!body.contains(QChar::ReplacementCharacter));
        if (!cut) {
            QCOMPARE(body, text);
            return;
        }
        // More than half the bound is kept, so the cut does not fall far short of it.
        QVERIFY(body.toUtf8().size() > qsizetype(mailcore::kMaxBodyTextBytes) / 2);
        if (html) {
            // HTML is returned as text, with no tags left.
            QVERIFY(!body.contains(u'<'));
            QVERIFY(body.startsWith(line));
        } else {
            // Whole lines of the mail's own text.
            QVERIFY(text.startsWith(body));
            QVERIFY(body.endsWith(line + u'\n'));
        }
    }

    void tooLargeFileReadForItsHeaders()
    {
        makeMaildir(maildir_);
        const QString path = maildir_ + "/cur/1.a.host:2,S";
        writeFile(path, message("big", "Thu, 03 Dec 2026 09:00:00 +0900", attachment("a.pdf", "%PDF")));
        // The file is padded past the message size bound; the headers at its start are still read.
        QVERIFY(QFile::resize(path, mailcore::kMaxMessageFileBytes + 1));
        // Only 'x' bytes with no end of headers, longer than the header block bound.
        writeFile(maildir_ + "/cur/2.b.host:2,S", QByteArray(mailcore::kMaxHeaderBlockBytes + 70000, 'x'));
        mailclient::MailSession s;
        s.SignOn();
        mailclient::MailMessages m;
        m.setSessionID(s.SessionID());
        m.Fetch();
        QCOMPARE(m.MsgCount(), 2);
        // The damaged file has no date and sorts before the dated one.
        m.setMsgIndex(1);  // the dated one after the damaged one
        QCOMPARE(m.MsgSubject(), QStringLiteral("big"));
        QCOMPARE(m.MsgOrigAddress(), QStringLiteral("yamada@example.jp"));
        QVERIFY(!m.MsgDateReceived().isEmpty());
        QVERIFY(m.MsgTooLarge());
        // A message over the size bound shows no attachments and no body.
        QCOMPARE(m.AttachmentCount(), 0);
        QCOMPARE(m.MsgNoteText(), QString());
        // Headers that never end: listed with nothing read.
        m.setMsgIndex(0);
        QCOMPARE(m.MsgSubject(), QString());
        QCOMPARE(m.MsgOrigAddress(), QString());
        QCOMPARE(m.MsgNoteText(), QString());
        QVERIFY(!m.MsgTooLarge());
        // A header block that never ends is marked unreadable, not too large.
        QVERIFY(m.MsgUnreadable());
    }

    // The parts are counted before the message is parsed: read from memory (small files) and as
    // a stream (past the first 64 kB), a message within the bounds is read whole, attachments and
    // all; one beyond them has its headers and nothing else.
    void structureBounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complex");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("attachments");
        // Puts about 100 kB of padding after the text part's first line, so the file is read as a
        // stream; the message must contain that line.
        const auto padded = [](std::string m) {
            // 100 kB of text in the text part: the file is read as a stream.
            const std::string text = "the text part\n";
            std::string lines;
            while (lines.size() < 100000)
                lines += "padding padding padding padding padding padding\n";
            m.replace(m.find(text), text.size(), text + lines);
            return QByteArray::fromStdString(m);
        };
        const QString text = QStringLiteral("the text part");
        // 10,000 parts is within the bound: the body and three attachments are read.
        QTest::newRow("10,000 parts") << QByteArray::fromStdString(maildirmaker::manyPartsMessage(10000, 3, true))
                                      << false << text << 3;
        QTest::newRow("10,000 parts, streamed") << padded(maildirmaker::manyPartsMessage(10000, 3, true)) << false
                                                << QString() << 3;
        // One part more is too complex: headers only, no body, no attachments.
        QTest::newRow("10,001 parts") << QByteArray::fromStdString(maildirmaker::manyPartsMessage(10001, 3, true))
                                      << true << QString() << 0;
        QTest::newRow("10,001 parts, streamed") << padded(maildirmaker::manyPartsMessage(10001, 3, true)) << true
                                                << QString() << 0;
        // 100 nesting levels reach the text "bottom"; 101 is too complex.
        QTest::newRow("100 levels") << QByteArray::fromStdString(maildirmaker::nestedMessage(100, "parts")) << false
                                    << QStringLiteral("bottom") << 0;
        QTest::newRow("101 levels") << QByteArray::fromStdString(maildirmaker::nestedMessage(101, "parts")) << true
                                    << QString() << 0;
    }
    void structureBounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complex);
        QFETCH(QString, body);
        QFETCH(int, attachments);
        mailclient::MailMessages m;
        fetchOne(m, bytes);
        QCOMPARE(m.MsgSubject(), QStringLiteral("parts"));
        QCOMPARE(m.MsgOrigAddress(), QStringLiteral("hostile@example.jp"));
        QVERIFY(!m.MsgDateReceived().isEmpty());
        QCOMPARE(m.MsgTooComplex(), complex);
        QVERIFY(!m.MsgTooLarge());
        QVERIFY(!m.MsgUnreadable());
        QCOMPARE(m.AttachmentCount(), attachments);
        // Complex rows expect an empty body; streamed rows with an empty expected body are checked
        // only by their prefix, as the text is long.
        if (complex || !body.isEmpty())
            QCOMPARE(m.MsgNoteText(), body);
        else
            QVERIFY(m.MsgNoteText().startsWith(QStringLiteral("the text part\npadding")));
        for (int j = 0; j < attachments; ++j) {
            m.setAttachmentIndex(j);
            // Attachments are named a1.txt, a2.txt and so on, and hold "attachment 1", "attachment
            // 2" and so on.
            QCOMPARE(m.AttachmentName(), QStringLiteral("a%1.txt").arg(j + 1));
            QCOMPARE(readFile(m.SaveAttachment()), QByteArray("attachment ") + QByteArray::number(j + 1));
        }
    }

    // A file that grows past the bound after the fetch is not parsed when its body or an
    // attachment is read.
    void fileGrownPastThePartsBound()
    {
        mailclient::MailMessages m;
        // 100 parts with one attachment is within the bound at fetch time.
        fetchOne(m, QByteArray::fromStdString(maildirmaker::manyPartsMessage(100, 1, true)));
        const QString path = maildir_ + "/cur/1.a.host:2,S";
        QCOMPARE(m.AttachmentCount(), 1);
        // The file is rewritten after the fetch with 20,000 parts, past the bound.
        writeFile(path, QByteArray::fromStdString(maildirmaker::manyPartsMessage(20000, 1, true)));
        // Reading the body parses nothing and returns empty.
        QCOMPARE(m.MsgNoteText(), QString());
        m.setAttachmentIndex(0);
        try {
            m.SaveAttachment();
            QFAIL("saved");
        } catch (const mailclient::MailError& e) {
            // The save fails with the too-complex number, and the description says the structure
            // is too complex.
            QCOMPARE(e.number(), 32016);
            QVERIFY2(e.description().contains(QStringLiteral("構成が複雑すぎる")), qPrintable(e.text()));
        }
    }

    // Files that are no message: listed without headers or date, marked unreadable.
    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray longHeaders;
        // Filler lines are added until the headers are just past the header block bound.
        while (longHeaders.size() <= qsizetype(mailcore::kMaxHeaderBlockBytes))
            longHeaders += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n";
        QTest::newRow("no bytes") << QByteArray();
        // Only NUL bytes.
        QTest::newRow("zero bytes") << QByteArray(4096, '\0');
        QTest::newRow("no header GMime can read") << QByteArray("hello world\n\nbody\n");
        QTest::newRow("headers that end just past 1 MB")
            << QByteArray("From: a@example.jp\nSubject: long\nDate: Tue, 1 Dec 2026 09:00:00 +0900\n") + longHeaders + "\nbody\n";
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, bytes);
        mailclient::MailMessages m;
        fetchOne(m, bytes);
        // Every one of these is listed, marked unreadable, and gives no subject, date, body or
        // attachments.
        QVERIFY(m.MsgUnreadable());
        QCOMPARE(m.MsgSubject(), QString());
        QCOMPARE(m.MsgDateReceived(), QString());
        QCOMPARE(m.MsgNoteText(), QString());
        QCOMPARE(m.AttachmentCount(), 0);
    }
};

// A QCoreApplication main with no GUI; the event loop it provides lets the QTRY waits deliver
// background callbacks.
QTEST_GUILESS_MAIN(TestMailSession)
#include "tst_mailsession.moc"
