// The window's side trusts no answer of a reader: a stand-in reader (lying_mail_reader) tells
// each lie a taken-over reader could, and the window refuses it as a bad frame (the message then
// listed as after a lost reader), writes nothing outside the attachment folder, and keeps its
// memory bounded.

#include "../../ProcessTestSupport.h"
#include "platform/mail/MailCore.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Empty when the file cannot be read, which never equals the expected contents.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lying messages are named lie-00 to lie-39.
constexpr int kLyingMessages = 40;

} // namespace

class TestMailReaderLies : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // victim_ sits beside the Maildir and the attachment folder; it must keep "the address book"
    // after every row.
    QString box_, attachments_, victim_;

    mailcore::Inbox fetch()
    {
        return mailcore::Inbox::fetch(QFile::encodeName(box_).toStdString(), true, QFile::encodeName(attachments_).toStdString());
    }

    // Every file under the test's folder lies in the Maildir or the attachment folder, but the victim.
    void nothingWrittenOutside()
    {
        QCOMPARE(fileBytes(victim_), QByteArray("the address book"));
        QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(path == victim_ || path.startsWith(box_ + u'/') || path.startsWith(attachments_ + u'/'), qPrintable(path));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        box_ = dir_.filePath(QStringLiteral("box"));
        attachments_ = dir_.filePath(QStringLiteral("cache/attachments"));
        victim_ = dir_.filePath(QStringLiteral("victim.mdb"));
        for (const char* sub : {"cur", "new", "tmp"})
            QVERIFY(QDir().mkpath(box_ + u'/' + QLatin1String(sub)));
        QVERIFY(QDir().mkpath(attachments_));
        // The 1000 and 3000 messages sort around the 2000 lies: index 0 sound, 1 to 40 lying, 41
        // sound.
        QStringList names{QStringLiteral("1000.sound.host:2,S"), QStringLiteral("3000.sound.host:2,S")};
        for (int i = 0; i < kLyingMessages; ++i)
            names << QStringLiteral("2000.lie-%1.host:2,S").arg(i, 2, 10, QLatin1Char('0'));
        for (const QString& name : names) {
            QFile f(box_ + QStringLiteral("/cur/") + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Every file has the same content; what each entry shows comes from the reader's
            // answers.
            f.write("Subject: x\n\nbody\n");
        }
        QFile victim(victim_);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("the address book");
        // Set for the whole run, so every fetch uses lying_mail_reader.
        qputenv("KV_MAIL_READER", LYING_MAIL_READER);
    }

    void lies_data()
    {
        QTest::addColumn<QByteArray>("lie");
        // Which request the lie answers; lies told at fetch show in the listing, the others only
        // when body or attachment is asked.
        QTest::addColumn<QString>("told");  // in answer to: "fetch", "body" or "attachment"
        const QString fetch = QStringLiteral("fetch");
        QTest::newRow("attachment name with a slash") << QByteArray("slash-name") << fetch;
        QTest::newRow("attachment name ..") << QByteArray("dotdot-name") << fetch;
        QTest::newRow("attachment name .") << QByteArray("dot-name") << fetch;
        QTest::newRow("empty attachment name") << QByteArray("empty-name") << fetch;
        QTest::newRow("attachment name with NUL") << QByteArray("nul-name") << fetch;
        QTest::newRow("attachment name of 256 bytes") << QByteArray("long-name") << fetch;
        QTest::newRow("texts one byte over 1 MB") << QByteArray("texts-over-bound") << fetch;
        QTest::newRow("subject of 15 MB") << QByteArray("huge-subject") << fetch;
        QTest::newRow("10,001 attachments") << QByteArray("too-many-attachments") << fetch;
        QTest::newRow("part path of 101 levels") << QByteArray("deep-part-path") << fetch;
        QTest::newRow("body path of 101 levels") << QByteArray("deep-body-path") << fetch;
        QTest::newRow("negative part index") << QByteArray("negative-part") << fetch;
        QTest::newRow("control character in a text") << QByteArray("control-character") << fetch;
        QTest::newRow("text not UTF-8") << QByteArray("invalid-utf8") << fetch;
        QTest::newRow("message said not found") << QByteArray("found-zero") << fetch;
        QTest::newRow("bytes after the answer") << QByteArray("trailing-bytes") << fetch;
        QTest::newRow("answer of no known kind") << QByteArray("unknown-answer") << fetch;
        QTest::newRow("headers answered twice") << QByteArray("two-headers") << fetch;
        QTest::newRow("flood of header answers") << QByteArray("flood-of-headers") << fetch;
        QTest::newRow("retiring instead of answering") << QByteArray("retire-without-answer") << fetch;
        QTest::newRow("retiring after the headers") << QByteArray("retire-after-headers") << fetch;
        QTest::newRow("body longer than asked") << QByteArray("long-body") << QStringLiteral("body");
        QTest::newRow("error number 0 after a piece") << QByteArray("error-zero") << QStringLiteral("attachment");
        QTest::newRow("attachment piece empty") << QByteArray("empty-piece") << QStringLiteral("attachment");
        QTest::newRow("attachment piece over 64 kB") << QByteArray("piece-too-long") << QStringLiteral("attachment");
        QTest::newRow("attachment end miscounted") << QByteArray("miscounted-end") << QStringLiteral("attachment");
        QTest::newRow("attachment end left out") << QByteArray("end-left-out") << QStringLiteral("attachment");
        QTest::newRow("attachment past 128 MB") << QByteArray("past-the-bound") << QStringLiteral("attachment");
    }
    void lies()
    {
        QFETCH(QByteArray, lie);
        QFETCH(QString, told);
        ScopedEnv test("KV_MAIL_READER_TEST", lie);
        resetPeak();
        // The resident size here is the base against which the peak VmHWM is compared at the end.
        const qint64 before = statusKB("VmRSS:");
        {
            mailcore::Inbox inbox = fetch();
            // Every lying message is still listed, never dropped: 40 lies plus 2 sound ones.
            QCOMPARE(int(inbox.count()), kLyingMessages + 2);
            for (size_t i = 0; i < inbox.count(); ++i) {
                const mailcore::MessageInfo& m = inbox.message(i);
                const bool lying = QString::fromStdString(m.fileName).contains(QStringLiteral(".lie"));
                // A refused fetch answer leaves the message as after a lost reader: flagged too
                // complex, subject from the headers, no attachments.
                if (lying && told == QStringLiteral("fetch")) {
                    // As after a lost reader: by its headers alone.
                    QVERIFY2(m.tooComplex, m.fileName.c_str());
                    QCOMPARE(m.subject, std::string("fake headers"));
                    QVERIFY(m.attachments.empty());
                } else {
                    QVERIFY(!m.tooComplex);
                    QCOMPARE(m.subject, std::string("fake"));
                    QCOMPARE(int(m.attachments.size()), 1);
                }
            }
            // Index 1 because 1000.sound sorts first.
            const size_t liar = 1;  // the first lying message, after 1000.sound
            if (told == QStringLiteral("body")) {
                // A refused body answer gives an empty body and flags the message too complex.
                QCOMPARE(inbox.body(liar), std::string());
                QVERIFY(inbox.message(liar).tooComplex);
            }
            if (told == QStringLiteral("attachment")) {
                // The lie must surface as InvalidMessage, with no file left at the attachment's
                // path.
                try {
                    inbox.saveAttachment(liar, 0);
                    QFAIL("an error answer taken as success");
                } catch (const mailcore::MailError& e) {
                    QCOMPARE(e.number(), int(mailcore::InvalidMessage));
                }
                QVERIFY(!QFile::exists(QString::fromStdString(inbox.attachmentPath(liar, 0))));
                // In one batch of every message's attachment, each lie fails its own save alone.
                std::vector<std::pair<size_t, size_t>> every;
                for (size_t i = 0; i < inbox.count(); ++i)
                    every.emplace_back(i, 0);
                int savedSound = 0, failedLying = 0;
                // The callback runs per message with its index, the saved path and the error, if
                // any.
                inbox.attachmentsJob(every).run([&](size_t k, const std::string& path, const mailcore::MailError* e) {
                    const bool lying = QString::fromStdString(inbox.message(k).fileName).contains(QStringLiteral(".lie"));
                    if (!lying && !e && fileBytes(QString::fromStdString(path)) == QByteArray("fake attachment\n"))
                        ++savedSound;
                    if (lying && e && e->number() == mailcore::InvalidMessage
                        && !QFile::exists(QString::fromStdString(inbox.attachmentPath(k, 0))))
                        ++failedLying;
                });
                // Both sound messages save and all 40 lies fail, each on its own, without stopping
                // the batch.
                QCOMPARE(savedSound, 2);
                QCOMPARE(failedLying, kLyingMessages);
            }
            // A sound answer still serves.
            QCOMPARE(inbox.body(0), std::string("fake body"));
            const QString saved = QString::fromStdString(inbox.saveAttachment(0, 0));
            QVERIFY(saved.startsWith(attachments_ + u'/'));
            QCOMPARE(fileBytes(saved), QByteArray("fake attachment\n"));
        }
        // 40 lies of up to 15 MB each held the window to a few frames' worth. (AddressSanitizer
        // keeps freed blocks in its quarantine, up to 256 MB: a sanitized build cannot tell.)
        const qint64 grown = statusKB("VmHWM:") - before;
#if !defined(__SANITIZE_ADDRESS__)
        // 128 MB in kB; holding 40 lies of 15 MB would exceed it several times over.
        QVERIFY2(grown < 128 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
#else
        Q_UNUSED(grown);
#endif
        // Checked after every row, whatever was lied.
        nothingWrittenOutside();
    }
};

QTEST_GUILESS_MAIN(TestMailReaderLies)
#include "tst_mailreaderlies.moc"
