// A fetch while another mail program works on the same Maildir: a message renamed after the
// listing (moved from new to cur, its flags changed) is read under its new name; one moved from
// new to cur while the two folders are listed is listed once; one deleted is dropped. The readers
// are slowed so that the messages at the end of the listing are opened well after it.

#include "../../ProcessTestSupport.h"
#include "platform/mail/MailCore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

namespace {

std::string message(int i)
{
    return "From: Sender " + std::to_string(i) + " <s" + std::to_string(i) +
           "@example.jp>\r\nSubject: subject " + std::to_string(i) +
           "\r\nDate: Mon, 1 Dec 2025 10:00:00 +0900\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nbody " +
           std::to_string(i) + "\r\n";
}

void writeFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// The unique name of message i: fixed width, so that the listing's order is the number's.
QString unique(int i) { return QStringLiteral("1764550800.M%1P1.host").arg(i, 4, 10, QLatin1Char('0')); }

QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

class TestMaildirRenames : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString maildir_;

    void makeMaildir()
    {
        QDir(maildir_).removeRecursively();
        for (const char* sub : {"cur", "new", "tmp"})
            QVERIFY(QDir().mkpath(maildir_ + u'/' + QLatin1String(sub)));
    }
    std::string folder() const { return QFile::encodeName(maildir_).toStdString(); }
    mailcore::Inbox fetch(mailcore::FetchControl* control = nullptr)
    {
        return mailcore::Inbox::fetch(folder(), false, QFile::encodeName(dir_.filePath(QStringLiteral("att"))).toStdString(),
                                      control);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        maildir_ = dir_.filePath(QStringLiteral("box"));
    }

    // 40 messages in cur and 40 in new; once the listing is made, the last 10 of one folder are
    // renamed, moved or deleted before their files are opened.
    void changedAfterListing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("listed");
        QTest::newRow("moved from new to cur, read") << QStringLiteral("new to cur") << 80;
        QTest::newRow("flags changed in cur") << QStringLiteral("flags") << 80;
        QTest::newRow("deleted from new") << QStringLiteral("delete") << 70;
    }
    void changedAfterListing()
    {
        QFETCH(QString, change);
        QFETCH(int, listed);
        makeMaildir();
        for (int i = 0; i < 40; ++i)
            writeFile(maildir_ + QStringLiteral("/cur/") + unique(i) + QStringLiteral(":2,"), message(i));
        for (int i = 40; i < 80; ++i)
            writeFile(maildir_ + QStringLiteral("/new/") + unique(i), message(i));
        // The changed messages are the last of their folder: cur is read before new.
        const int first = change == QStringLiteral("flags") ? 30 : 70;
        const auto oldPath = [&](int i) {
            return i < 40 ? maildir_ + QStringLiteral("/cur/") + unique(i) + QStringLiteral(":2,")
                          : maildir_ + QStringLiteral("/new/") + unique(i);
        };
        const auto newPath = [&](int i) { return maildir_ + QStringLiteral("/cur/") + unique(i) + QStringLiteral(":2,S"); };

        ScopedEnv slow("KV_MAIL_READER_TEST", "slow:50");
        mailcore::FetchControl control;
        std::optional<mailcore::Inbox> inbox;
        QString failure, lastBody;
        {
            std::jthread fetching([&] {
                // On this thread, which started the readers: they end with it.
                try {
                    inbox.emplace(fetch(&control));
                    if (inbox->count() > 0)
                        lastBody = q(inbox->body(inbox->count() - 1));
                } catch (const std::exception& e) {
                    failure = QString::fromLocal8Bit(e.what());
                }
            });
            QElapsedTimer clock;
            clock.start();
            while (control.total.load() == 0 && clock.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int i = first; i < first + 10; ++i) {
                if (change == QStringLiteral("delete"))
                    QVERIFY(QFile::remove(oldPath(i)));
                else
                    QVERIFY(QFile::rename(oldPath(i), newPath(i)));
            }
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(inbox);
        QCOMPARE(int(inbox->count()), listed);
        QSet<QString> seen;
        int readUnderNewName = 0;
        for (size_t m = 0; m < inbox->count(); ++m) {
            const mailcore::MessageInfo& info = inbox->message(m);
            const int i = q(info.uniqueName).section(u'M', 1).left(4).toInt();
            QVERIFY2(!seen.contains(q(info.uniqueName)), info.uniqueName.c_str());
            seen << q(info.uniqueName);
            // Read whole, whichever name it was opened by.
            QCOMPARE(q(info.subject), QStringLiteral("subject %1").arg(i));
            QVERIFY(!info.damaged);
            if (i >= first && i < first + 10) {
                QVERIFY2(change != QStringLiteral("delete"), info.fileName.c_str());
                if (q(info.fileName).endsWith(QStringLiteral(":2,S"))) {
                    ++readUnderNewName;
                    QCOMPARE(q(info.folder), QStringLiteral("cur"));
                    QVERIFY(info.read);
                }
            }
        }
        // The slowed readers opened them after the change (the point of this case).
        if (change != QStringLiteral("delete"))
            QVERIFY2(readUnderNewName > 0, qPrintable(QString::number(readUnderNewName)));
        // The body is found too, under the name it has now.
        if (listed == 80)
            QVERIFY2(lastBody.startsWith(QStringLiteral("body 79")), qPrintable(lastBody));
    }

    // A message in both listings (moved from new to cur between them) is listed once, from cur.
    void inBothFoldersListedOnce()
    {
        makeMaildir();
        writeFile(maildir_ + QStringLiteral("/new/") + unique(1), message(1));
        writeFile(maildir_ + QStringLiteral("/cur/") + unique(1) + QStringLiteral(":2,S"), message(1));
        writeFile(maildir_ + QStringLiteral("/new/") + unique(2), message(2));
        mailcore::Inbox inbox = fetch();
        QCOMPARE(int(inbox.count()), 2);
        QCOMPARE(q(inbox.message(0).fileName), unique(1) + QStringLiteral(":2,S"));
        QCOMPARE(q(inbox.message(0).folder), QStringLiteral("cur"));
        QCOMPARE(q(inbox.message(1).fileName), unique(2));
    }

    // Another program moves every message from new to cur, one by one, while the fetch lists and
    // reads them: each is listed exactly once, nothing is dropped.
    void movedWhileFetched()
    {
        makeMaildir();
        const int count = 300;
        for (int i = 0; i < count; ++i)
            writeFile(maildir_ + QStringLiteral("/new/") + unique(i), message(i));
        std::atomic<bool> go{false};
        std::jthread mover([&] {
            while (!go.load())
                std::this_thread::yield();
            // From both ends, so that the listings of both folders are raced.
            for (int k = 0; k < count; ++k) {
                const int i = k % 2 ? k / 2 : count - 1 - k / 2;
                const QString from = maildir_ + QStringLiteral("/new/") + unique(i);
                QFile::rename(from, maildir_ + QStringLiteral("/cur/") + unique(i) + QStringLiteral(":2,S"));
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        go = true;
        mailcore::Inbox inbox = fetch();
        mover.join();
        QCOMPARE(int(inbox.count()), count);
        QSet<QString> seen;
        for (size_t m = 0; m < inbox.count(); ++m) {
            QVERIFY(!inbox.message(m).damaged);
            seen << q(inbox.message(m).uniqueName);
        }
        QCOMPARE(int(seen.size()), count);
    }
};

QTEST_GUILESS_MAIN(TestMaildirRenames)
#include "tst_maildirrenames.moc"
