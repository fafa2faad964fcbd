// The mail window while its mail is read in the background: the event loop keeps turning while
// slow readers fetch and read a body, the progress row counts and stops the fetch, closing the
// window in the middle of a fetch ends it with its readers, and a reader program that cannot run
// is told once.

#include "../ProcessTestSupport.h"
#include "Form22Fixture.h"
#include "MaildirMaker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

namespace {

// The longest time the event loop went without turning, while it is measured.
class GapMeter {
public:
    GapMeter()
    {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
        clock_.start();
        timer_.start();
    }
    qint64 longest() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// The reader processes this process has now.
int readerChildren()
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& pid : children.readAll().split(' '))
                if (!pid.trimmed().isEmpty()) {
                    QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
                    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("kv-mail-reader"))
                        ++count;
                }
    }
    return count;
}

} // namespace

class TestForm22Background : public QObject, fixture::MailWindowCase {
    Q_OBJECT

    // The window loaded as the menu loads it, its fetch left running.
    std::unique_ptr<Form22> loadRunning()
    {
        Module1::OpenCommonDatabase(dir->path() + QStringLiteral("/共通情報/共通情報.mdb"));
        Module1::PublishCurrentBook(book);
        auto w = std::make_unique<Form22>();
        w->formLoad();
        return w;
    }

    // More messages beside the known four.
    void addMessages(int count)
    {
        maildirmaker::Options options;
        options.count = count;
        options.seed = 7;
        maildirmaker::makeMaildir(maildir.toStdString(), options);
    }

private slots:
    void init()
    {
        startCase();
        freshFolder();
        mailclient::setAttachmentRoot(dir->filePath(QStringLiteral("attachments")));
    }
    void cleanup()
    {
        mailclient::setAttachmentRoot(QString());
        dropFolder();
        endCase();
    }

    // Every request takes 150 ms more in its reader, as on a slow share: the window's event loop
    // turns all the while, the progress row counts, and the preview says it waits for the body.
    void eventLoopTurnsWhileReadersWork()
    {
        addMessages(24);
        ScopedEnv slow("KV_MAIL_READER_TEST", "slow:150");
        auto w = loadRunning();
        GapMeter meter;
        QVERIFY(!w->mailIdle());
        QVERIFY(!w->mailProgress()->isHidden());
        QVERIFY(!w->command2(1)->isEnabled());
        QVERIFY(w->mailProgressLabel()->text().startsWith(QStringLiteral("受信メールを読み込んでいます")));
        QTRY_VERIFY(w->mailProgressLabel()->text().contains(QStringLiteral(" / 28 件")));
        // The messages read so far are listed before the list is whole, and answer nothing yet.
        QTRY_VERIFY(w->list3Model()->rowCount() > 0);
        QVERIFY(!w->mailIdle());
        QVERIFY(w->list3Model()->rowCount() < 28);
        QCOMPARE(w->SelectedMessage(), -1);
        QVERIFY(fixture::settle(*w));
        QVERIFY(w->mailProgress()->isHidden());
        QVERIFY(w->command2(1)->isEnabled());
        QCOMPARE(w->list3Model()->rowCount(), 28);
        // A message whose body was not read yet.
        int row = 1;
        w->setList3Index(row);
        QCOMPARE(w->text6()->toPlainText(), QStringLiteral("（本文を読み込んでいます…）"));
        QVERIFY(fixture::settle(*w));
        QVERIFY(w->text6()->toPlainText() != QStringLiteral("（本文を読み込んでいます…）"));
        // 28 messages of 150 ms on at most four readers: far longer than any pause of the loop.
        QVERIFY2(meter.longest() < 500, qPrintable(QString::number(meter.longest())));
    }

    // キャンセル stops the fetch: the last fetch is listed again, and the commands come back.
    void cancelKeepsTheLastFetch()
    {
        auto w = load();
        QCOMPARE(w->list3Model()->rowCount(), 4);
        addMessages(24);
        ScopedEnv slow("KV_MAIL_READER_TEST", "slow:300");
        w->command2(0)->click();  // 再受信
        QVERIFY(!w->mailProgress()->isHidden());
        QVERIFY(!w->option4(1)->isEnabled());
        QTest::qWait(100);
        w->mailProgressCancel()->click();
        QVERIFY(w->mailProgress()->isHidden());
        QVERIFY(w->option4(1)->isEnabled());
        QVERIFY(fixture::settle(*w));
        QTest::qWait(400);
        QCOMPARE(w->list3Model()->rowCount(), 4);
        QVERIFY(dialogs->shownTexts().isEmpty());
    }

    // Closing the window while it fetches ends the fetch and its readers at once; nothing of it
    // is shown.
    void closingDuringFetch()
    {
        addMessages(24);
        ScopedEnv slow("KV_MAIL_READER_TEST", "slow:300");
        auto w = loadRunning();
        QTest::qWait(100);
        QVERIFY(!w->mailIdle());
        QElapsedTimer clock;
        clock.start();
        w->close();
        w.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE(readerChildren(), 0);
        QVERIFY(dialogs->shownTexts().isEmpty());
    }

    // The CSV list with bodies read by slow readers: the window turns meanwhile, its progress
    // row counts, and キャンセル stops the list with the file there before kept.
    void csvListStoppedKeepsTheOldFile()
    {
        addMessages(40);
        ScopedEnv slow("KV_MAIL_READER_TEST", "slow:100");  // the readers are started with it
        auto w = load();
        const QString csv = dir->filePath(QStringLiteral("受信メール一覧表.csv"));
        fixture::writeMail(csv, "old");
        dialogs->queueAnswer(ui::Answer::Yes);  // with the bodies
        QString shown;
        QTimer::singleShot(300, w.get(), [&] {
            shown = w->mailProgressLabel()->text();
            w->mailProgressCancel()->click();
        });
        GapMeter meter;
        w->command2(5)->click();
        QVERIFY(fixture::settle(*w));
        QVERIFY2(shown.startsWith(QStringLiteral("受信メール一覧表を作成しています")), qPrintable(shown));
        QVERIFY(w->mailProgress()->isHidden());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
        QCOMPARE(dialogs->shownTexts().size(), 1);  // the question alone
        QVERIFY2(meter.longest() < 500, qPrintable(QString::number(meter.longest())));
        dialogs->clearRecord();
    }

    // A reader program that ends at once, as a broken install would: one box saying so, and the
    // window answers with the list empty, not after thousands of starts.
    void readerThatCannotStart()
    {
        addMessages(200);
        ScopedEnv program("KV_MAIL_READER", "/bin/false");
        QElapsedTimer clock;
        clock.start();
        auto w = load();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        const QStringList shown = dialogs->shownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("32002\nメールを読むプログラムを起動できません: ")),
                 qPrintable(shown.first()));
        QCOMPARE(w->list3Model()->rowCount(), 0);
        dialogs->clearRecord();
    }
};

QTEST_MAIN(TestForm22Background)
#include "tst_form22background.moc"
