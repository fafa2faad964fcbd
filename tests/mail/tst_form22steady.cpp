// The mail window steady when its Maildir changes under it and its mail program is slow: every
// message file gone after the fetch, with a line built for every row as a screen reader reads
// them, opens one failure box, never one inside another, and the preview says why; the end of a
// large fetch keeps the event loop turning; a slow and a hung sendmail run in the background
// while the window answers, counted right at the end, a message cut after sendmail had taken it
// named apart; closing the window while sending starts no message more.

#include "../ProcessTestSupport.h"
#include "Form22Fixture.h"
#include "MaildirMaker.h"
#include "platform/mail/MailCore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The longest time the event loop went without turning, while it is measured.
class GapMeter {
public:
    GapMeter()
    {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
        clock_.start();
        timer_.start();
    }
    qint64 longest() const { return std::max(longest_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// Boxes as the real ones are: modal, turning the event loop until `closeWhen` says the user
// closes it. Counts how deep boxes stood inside one another.
class ModalDialogs : public ui::ScriptedDialogs {
public:
    using ScriptedDialogs::ScriptedDialogs;
    std::function<bool()> closeWhen;
    int depth = 0;
    int deepest = 0;

    void message(const QString& text, const QString& title, ui::Icon icon) override
    {
        ScriptedDialogs::message(text, title, icon);
        ++depth;
        deepest = std::max(deepest, depth);
        QElapsedTimer clock;
        clock.start();
        while ((!closeWhen || !closeWhen()) && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        --depth;
    }
};

void writeExecutable(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

class TestForm22Steady : public QObject, fixture::MailWindowCase {
    Q_OBJECT
    ModalDialogs* modal = nullptr;

    void addMessages(int count, int seed = 7)
    {
        maildirmaker::Options options;
        options.count = count;
        options.seed = std::uint64_t(seed);
        options.attachmentShare = 0;
        options.malformedShare = 0;
        options.bodyBytes = 100;
        maildirmaker::makeMaildir(maildir.toStdString(), options);
    }
    void removeMessageFiles()
    {
        for (const char* sub : {"cur", "new"}) {
            QDir d(maildir + u'/' + QLatin1String(sub));
            for (const QString& name : d.entryList(QDir::Files))
                QVERIFY(d.remove(name));
        }
    }
    // A fake sendmail: `tail` runs with $r the record folder and $n the number of its runs before
    // (each run keeps a file there, the message it was given as record/<n>).
    QString record;
    void fakeSendmail(const QByteArray& tail)
    {
        record = dir->filePath(QStringLiteral("record"));
        QVERIFY(QDir().mkpath(record));
        const QString program = dir->filePath(QStringLiteral("sendmail"));
        writeExecutable(program, "#!/bin/sh\nr='" + QFile::encodeName(record) + "'\nn=$(ls \"$r\" | wc -l)\n" + tail + "\n");
        qputenv("SENDMAIL", QFile::encodeName(program));
    }
    int recorded() const { return int(QDir(record).entryList(QDir::Files).size()); }
    // The send tab filled for three messages.
    void fillThree(Form22& w)
    {
        w.option1(2)->click();
        w.text1()->setText(QStringLiteral("甲;乙;丙"));
        w.text2()->setText(QStringLiteral("a@example.jp;b@example.jp;c@example.jp"));
        w.text4()->setText(QStringLiteral("件名"));
        w.text5()->setPlainText(QStringLiteral("本文"));
    }

private slots:
    void init()
    {
        modal = new ModalDialogs(QDate(2024, 4, 5));
        dialogs = modal;
        scope = std::make_unique<ui::ScopedDialogs>(dialogs);
        qputenv("TZ", "Asia/Tokyo");
        freshFolder();
    }
    void cleanup()
    {
        dropFolder();
        endCase();
        qunsetenv("SENDMAIL");
    }

    // ---- Failure boxes ----

    // Every file gone after the fetch (another client expunged, the share went away); every row
    // is read as a screen reader reads them, each read building its line, which asks for its
    // body, while the first box stands open.
    void everyFileGoneOpensOneBox_data()
    {
        QTest::addColumn<int>("messages");
        QTest::newRow("2,000 messages") << 2000;
        QTest::newRow("6,000 messages") << 6000;
    }
    void everyFileGoneOpensOneBox()
    {
        QFETCH(int, messages);
        addMessages(messages - 4);
        auto w = load();
        QCOMPARE(w->list3Model()->rowCount(), messages);
        QVERIFY(modal->shown().isEmpty());
        // A row whose body was not read before the files went: its preview must say why.
        int unread = messages - 1;
        while (unread > 0 && w->mapiMessages().MsgNoteTextReady(w->rowToMessage()[size_t(unread)]))
            --unread;
        removeMessageFiles();

        // The reader of the screen reads 50 rows an event-loop turn until it has read them all;
        // the box stays open until then and the window's mail work has ended.
        int nextRow = 0;
        QTimer reader;
        reader.setInterval(0);
        connect(&reader, &QTimer::timeout, [&] {
            for (int k = 0; k < 50 && nextRow < w->list3Model()->rowCount(); ++k, ++nextRow)
                w->list3Model()->data(w->list3Model()->index(nextRow, 0));
        });
        modal->closeWhen = [&] { return nextRow >= w->list3Model()->rowCount() && w->mailIdle(); };
        reader.start();
        QElapsedTimer clock;
        clock.start();
        while ((nextRow < w->list3Model()->rowCount() || !w->mailIdle()) && clock.elapsed() < 120000)
            QTest::qWait(5);
        reader.stop();
        QVERIFY(fixture::settle(*w));
        QCOMPARE(nextRow, messages);
        QCOMPARE(modal->deepest, 1);
        QCOMPARE(modal->shown().size(), 1);
        QVERIFY2(modal->shown()[0].text.startsWith(QStringLiteral("32016\nメールのファイルが見つかりません: ")),
                 qPrintable(modal->shown()[0].text));

        // Later failures are told in the window: the preview says why for each message.
        modal->closeWhen = [] { return true; };
        w->setList3Index(unread);
        w->List3_Click();
        QVERIFY(fixture::settle(*w));
        QVERIFY2(w->text6()->toPlainText().startsWith(QStringLiteral("（本文を読み込めませんでした　32016 メールのファイルが見つかりません: ")),
                 qPrintable(w->text6()->toPlainText()));
        QCOMPARE(modal->shown().size(), 1);
        modal->clearRecord();
    }

    // ---- The end of a fetch ----

    // The event loop keeps turning from the press of "再受信" until a while after the list is
    // whole. The bar is the benchmark's (0.1 s at 100,000 messages); here only a stall far past
    // it fails, on a machine that may be loaded.
    void endOfALargeFetchKeepsTurning()
    {
        addMessages(10000, 11);
        auto w = load();
        w->resize(1000, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const int rows = w->list3Model()->rowCount();
        QVERIFY(rows >= 10000);
        GapMeter gaps;
        w->command2(0)->click();
        QVERIFY(fixture::settle(*w, 120000));
        QTest::qWait(500);
        QVERIFY2(gaps.longest() < 1000, qPrintable(QString::number(gaps.longest())));
        QCOMPARE(w->list3Model()->rowCount(), rows);
        QVERIFY(w->senderCount() > 0);
        QCOMPARE(w->mailProgress()->isVisible(), false);
        QVERIFY(modal->shown().isEmpty());
    }

    // ---- Sending ----

    // A slow sendmail (0.4 s a message) and one that never ends (cut at a limit of 1 s): the
    // window answers while it runs and the end is counted right; a message cut after sendmail
    // had read it whole is named apart, one cut before is not.
    void slowOrHungSendmail_data()
    {
        QTest::addColumn<QByteArray>("second");  // what the second run does
        QTest::addColumn<int>("recordedRuns");
        QTest::addColumn<QString>("box");        // "" when no box is shown
        QTest::newRow("slow: all three go") << QByteArray("cat > \"$r/$n\"; sleep 0.4") << 3 << QString();
        QTest::newRow("hung after taking the message: named apart")
            << QByteArray("cat > \"$r/$n\"; exec sleep 30") << 2
            << QStringLiteral("32002\nプログラムが時間内に終わりませんでした: %1\n\nメールを送信できないため中止しました。送信済み: 1 通\n"
                              "時間内に終わらなかったため送信されたか分からないメール: 1 通（b@example.jp）");
        QTest::newRow("hung before reading it: not sent")
            << QByteArray("touch \"$r/$n\"; exec sleep 30") << 2
            << QStringLiteral("32002\nプログラムが時間内に終わりませんでした: %1\n\nメールを送信できないため中止しました。送信済み: 1 通");
    }
    void slowOrHungSendmail()
    {
        QFETCH(QByteArray, second);
        QFETCH(int, recordedRuns);
        QFETCH(QString, box);
        fakeSendmail("if [ \"$n\" = 1 ]; then " + second + "; else cat > \"$r/$n\"; sleep 0.4; fi");
        mailcore::SendmailTransport limited(std::chrono::milliseconds(1500));
        mailclient::ScopedTransport scoped(&limited);
        modal->closeWhen = [] { return true; };
        auto w = load();
        fillThree(*w);
        GapMeter gaps;
        w->command1(0)->click();
        // The window answers at once, showing how far the sending is.
        QVERIFY(w->sending());
        QVERIFY(!w->sendProgress()->isHidden());
        QVERIFY(!w->command1(0)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(w->sendProgressLabel()->text().contains(QStringLiteral("/ 3 通")), 5000);
        QVERIFY(fixture::settle(*w, 20000));
        QVERIFY2(gaps.longest() < 1000, qPrintable(QString::number(gaps.longest())));
        QCOMPARE(recorded(), recordedRuns);
        QVERIFY(w->sendProgress()->isHidden());
        QVERIFY(w->command1(0)->isEnabled());
        if (box.isEmpty()) {
            QVERIFY2(modal->shown().isEmpty(), qPrintable(modal->shownTexts().join(u'|')));
        } else {
            QCOMPARE(modal->shown().size(), 1);
            QVERIFY2(modal->shown()[0].text == box.arg(QString::fromLocal8Bit(qgetenv("SENDMAIL"))), qPrintable(modal->shown()[0].text));
        }
        modal->clearRecord();
    }

    // キャンセル stops the runs not started; the one under way ends and is counted.
    void cancelStopsTheRunsNotStarted()
    {
        fakeSendmail("cat > \"$r/$n\"; sleep 0.5");
        modal->closeWhen = [] { return true; };
        auto w = load();
        fillThree(*w);
        w->command1(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(recorded() == 1, 5000);
        w->sendProgressCancel()->click();
        QVERIFY(fixture::settle(*w, 20000));
        QCOMPARE(recorded(), 1);
        QCOMPARE(modal->shownTexts(), QStringList{QStringLiteral("送信を中止しました。送信済み: 1 通")});
        modal->clearRecord();
    }

    // Closing the window while sending: no message more is started, the user is told what went
    // and that the one under way goes on; it ends on its own.
    void closingWhileSendingStartsNoMore()
    {
        fakeSendmail("cat > \"$r/$n\"; sleep 0.6");
        modal->closeWhen = [] { return true; };
        auto w = load();
        fillThree(*w);
        w->show();
        w->command1(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(recorded() == 1, 5000);
        QElapsedTimer clock;
        clock.start();
        w->close();
        w.reset();
        QVERIFY2(clock.elapsed() < 400, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(modal->shownTexts(),
                 QStringList{QStringLiteral("送信を中止しました。送信済み: 0 通\n送信中のメール（a@example.jp）は、そのまま送信を続けます")});
        QTest::qWait(1500);
        QCOMPARE(recorded(), 1);
        modal->clearRecord();
    }
};

QTEST_MAIN(TestForm22Steady)
#include "tst_form22steady.moc"
