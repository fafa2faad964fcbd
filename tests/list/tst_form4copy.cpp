// The list window's copy of its records on books made from the generated demo book: a category
// table with one code twice and no key (its queries list those people twice), and queries that
// leave out the records whose category is missing. The copy ends with its query, the page count
// follows the rows, the book is free once the copy is done, order changes in a row abandon the
// copies they replace, and a book of long notes is copied in short rounds of the event loop.

#include "DemoFolder.h"
#include "ListWindowFixture.h"
#include "editions/Windows.h"
#include "list/Form4.h"
#include "platform/db/Database.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/WindowRegistry.h"
#include "records/DisplayOrder.h"
#include "shell/Module1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <thread>

namespace {

ui::WindowRegistry& registry() { return ui::WindowRegistry::instance(); }

// Plain SQLite on a book, as another program would open it: no wait for a lock.
struct Plain {
    sqlite3* h = nullptr;
    explicit Plain(const QString& book) { sqlite3_open_v2(QFile::encodeName(book).constData(), &h, SQLITE_OPEN_READWRITE, nullptr); }
    ~Plain() { sqlite3_close(h); }
    Plain(const Plain&) = delete;
    Plain& operator=(const Plain&) = delete;
    int exec(const QByteArray& sql) const { return sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr); }
    // The first column of every row.
    QList<qint64> column(const QByteArray& sql) const
    {
        QList<qint64> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), sqlite3_errmsg(h));
        while (sqlite3_step(s) == SQLITE_ROW)
            out << sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return out;
    }
};

// Gives every record a note of that many characters of 3 bytes.
void writeNotes(const QString& book, int characters)
{
    if (Plain(book).exec("UPDATE \"個人台帳\" SET \"記事\" = printf('%.*c', " + QByteArray::number(characters)
                         + ", char(0x3042 + \"会員NO\" % 50))") != SQLITE_OK)
        qFatal("notes not written");
}

// The numbers of the records an order's query lists, in its order, as plain SQLite reads them.
QList<qint64> orderNumbers(const QString& book, int order)
{
    return Plain(book).column("SELECT \"会員NO\" FROM \"" + records::DisplayOrderQuery(order).toUtf8() + '"');
}

// The snapshots' tables of the window's connection, the newest last, with their rows.
QList<std::pair<QString, qint64>> snapshotTables()
{
    QList<std::pair<QString, qint64>> out;
    sqlite3* h = Module1::CurrentDb.handle();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM temp.sqlite_master WHERE type = 'table' ORDER BY CAST(substr(name, 7) AS INTEGER)", -1, &s, nullptr);
    QStringList names;
    while (sqlite3_step(s) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const QString& name : names)
        out.push_back({name, Module1::CurrentDb.scalar(QStringLiteral("SELECT count(*) FROM temp.\"%1\"").arg(name)).toLongLong()});
    return out;
}

} // namespace

class TestForm4Copy : public QObject {
    Q_OBJECT

    ui::ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<ui::ScopedDialogs> scope;
    std::unique_ptr<QTemporaryDir> dir;

    QString makeBook(int records, const QString& name)
    {
        QString error;
        if (!demo::makeGeneratedBook(dir->path(), records, name, &error))
            qFatal("%s", qPrintable(error));
        return dir->filePath(name + QStringLiteral(".mdb"));
    }

    // A book of one of the two kinds whose queries do not list each record once.
    QString makeOddBook(const QString& kind, int records)
    {
        const QString book = makeBook(records, kind == QLatin1String("more") ? QStringLiteral("重複区分") : QStringLiteral("区分欠落"));
        Plain p(book);
        if (kind == QLatin1String("more")) {
            // The category table as a converted book may hold it: no key, the code 2 twice.
            const char* sql = "CREATE TEMP TABLE kept AS SELECT * FROM \"会員区分ｺｰﾄﾞ表\";"
                              "DROP TABLE \"会員区分ｺｰﾄﾞ表\";"
                              "CREATE TABLE \"会員区分ｺｰﾄﾞ表\"(\"会員区分コード\" INTEGER, \"会員区分名称\" VARCHAR(255));"
                              "INSERT INTO \"会員区分ｺｰﾄﾞ表\" SELECT * FROM kept;"
                              "INSERT INTO \"会員区分ｺｰﾄﾞ表\" SELECT \"会員区分コード\", \"会員区分名称\" || '２' FROM kept WHERE \"会員区分コード\" = 2;";
            if (p.exec(sql) != SQLITE_OK)
                qFatal("%s", sqlite3_errmsg(p.h));
        } else {
            // Queries joined on the category, and the category 5 gone.
            QList<QByteArray> views;
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(p.h, "SELECT name, sql FROM sqlite_master WHERE type = 'view' AND name LIKE 'Q_個人台帳%'", -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW)
                views << "DROP VIEW \"" + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + "\";"
                             + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))).replace("LEFT JOIN", "JOIN") + ';';
            sqlite3_finalize(s);
            if (views.size() < 6)
                qFatal("the book has %d order queries", int(views.size()));
            if (p.exec(views.join() + "DELETE FROM \"会員区分ｺｰﾄﾞ表\" WHERE \"会員区分コード\" = 5;") != SQLITE_OK)
                qFatal("%s", sqlite3_errmsg(p.h));
        }
        return book;
    }

    Form4* showList(const QString& book)
    {
        Module1::PublishCurrentBook(book);
        registry().show(QStringLiteral("Form4"));
        return dynamic_cast<Form4*>(registry().find(QStringLiteral("Form4")));
    }

    static void oddBooks()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("query lists more rows than records") << "more";
        QTest::newRow("query leaves records out") << "fewer";
    }

private slots:
    void initTestCase() { editions::RegisterKartoviaWindows(); }

    void init()
    {
        dialogs = new ui::ScriptedDialogs(QDate(2024, 4, 1));
        scope = std::make_unique<ui::ScopedDialogs>(dialogs);
        dir = std::make_unique<QTemporaryDir>();
        demo::makeGeneratedBook(dir->path(), 0, QStringLiteral("空"), nullptr);
        Module1::OpenCommonDatabase(dir->filePath(QStringLiteral("共通情報/共通情報.mdb")));
    }

    void cleanup()
    {
        registry().unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(!dialogs->hadUnexpected(), qPrintable(dialogs->failures().join(QLatin1Char('\n'))));
        Module1::BookSettingsRs = db::Recordset();
        Module1::CurrentDb = db::Database();
        Module1::EraRs = db::Recordset();
        Module1::CommonSettingsRs = db::Recordset();
        Module1::CommonDb = db::Database();
        scope.reset();
        delete dialogs;
        dir.reset();
    }

    // The copy ends with the query, and lists every row it gave, none blank, in both orders read.
    void copyEndsWithItsQuery_data() { oddBooks(); }
    void copyEndsWithItsQuery()
    {
        QFETCH(QString, kind);
        const QString book = makeOddBook(kind, 3000);
        Form4* w = showList(book);
        for (int order : {1, 4}) {
            const QList<qint64> expected = orderNumbers(book, order);
            QVERIFY(kind == QLatin1String("more") ? expected.size() > 3000 : expected.size() < 3000);
            w->option2(order - 1)->click();
            QCOMPARE(w->displayOrder(), order);
            QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
            QCOMPARE(w->personRs().recordCount(), expected.size());
            const QList<QVariantList> rows = w->personRs().readColumns({QStringLiteral("会員NO"), QStringLiteral("氏名")});
            QList<qint64> listed;
            for (const QVariantList& row : rows) {
                QVERIFY(!row.isEmpty() && !row.value(1).toString().isEmpty());
                listed << row.value(0).toLongLong();
            }
            QCOMPARE(listed, expected);
            // The copy's table is the only one left.
            QCOMPARE(snapshotTables().size(), 1);
            QCOMPARE(snapshotTables().first().second, qint64(expected.size()));
        }
        QVERIFY(dialogs->shown().isEmpty());
    }

    // The position label, the scroll bar and the last page go by the rows the query gives, from
    // the first page on. A page the copy has not reached is shown when it gets there, never by
    // copying the rest at once.
    void pageCountFollowsTheRows_data() { oddBooks(); }
    void pageCountFollowsTheRows()
    {
        QFETCH(QString, kind);
        const QString book = makeOddBook(kind, 3000);
        const QList<qint64> expected = orderNumbers(book, 1);
        const QString total = QString::number(expected.size());
        Form4* w = showList(book);
        QCOMPARE(w->label4()->text(), QStringLiteral("1/") + total);
        QCOMPARE(w->scrollMaximum(), expected.size() - 1);
        QVERIFY(w->copyingRecords());
        w->Command1_Click(3);  // "最終" while the copy goes on: shown when the copy's steps reach it
        QVERIFY(snapshotTables().last().second < expected.size());
        QTRY_COMPARE_WITH_TIMEOUT(w->label4()->text(), QString::number(expected.size() - 19) + QLatin1Char('/') + total, 60000);
        QCOMPARE(filledRows(w), 20);
        QCOMPARE(w->cell(1, 19)->text(), QStringLiteral("%1").arg(expected.last(), 8, 10, QLatin1Char('0')));
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        QCOMPARE(w->label4()->text(), QString::number(expected.size() - 19) + QLatin1Char('/') + total);
        QCOMPARE(w->hScroll1()->maximum(), expected.size() - 1);
        w->Command1_Click(2);  // "次画面" at the last page: nothing past the rows
        QCOMPARE(w->label4()->text(), QString::number(expected.size() - 19) + QLatin1Char('/') + total);
    }

    // Once the copy is done the window holds no read of the book: another program writes to it
    // at once, without waiting for a lock.
    void anotherConnectionWritesWhileTheWindowIsOpen_data() { oddBooks(); }
    void anotherConnectionWritesWhileTheWindowIsOpen()
    {
        QFETCH(QString, kind);
        const QString book = makeOddBook(kind, 3000);
        Form4* w = showList(book);
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        Plain other(book);
        sqlite3_busy_timeout(other.h, 0);
        const QByteArray first = QByteArray::number(w->cell(1, 0)->text().toLongLong());
        QCOMPARE(other.exec("UPDATE \"個人台帳\" SET \"氏名\" = '書換' WHERE \"会員NO\" = " + first), SQLITE_OK);
        QCOMPARE(other.exec("INSERT INTO \"会員区分ｺｰﾄﾞ表\" VALUES (9, '新区分')"), SQLITE_OK);
        // The window still shows the rows of its opening; the next order takes the change in.
        w->Command1_Click(3);
        w->Command1_Click(0);
        QVERIFY(w->cell(6, 0)->text() != QStringLiteral("書換"));
        w->option2(1)->click();
        w->option2(0)->click();
        QCOMPARE(w->cell(6, 0)->text(), QStringLiteral("書換"));
    }

    // Keys through the order options: each change replaces a copy still under way, abandons it
    // where it stands (none copied whole in the click) and shows its own first page; the last
    // order's rows are exact and no snapshot table is left behind.
    void orderChangesInARow()
    {
        // Notes of 12 KB, so that a copy lasts well past the pause between two changes.
        const QString book = makeBook(5000, QStringLiteral("五千件"));
        QCOMPARE(Plain(book).exec("UPDATE \"個人台帳\" SET \"記事\" = printf('%.*c', 4200, char(0x3042 + \"会員NO\" % 50))"), SQLITE_OK);
        Form4* w = showList(book);
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        QList<qint64> took;
        int abandoned = 0;
        int order = 1;
        for (int change = 0; change < 100; ++change) {
            order = order % 6 + 1;
            const QList<std::pair<QString, qint64>> before = snapshotTables();
            const bool running = w->copyingRecords();
            QElapsedTimer t;
            t.start();
            w->option2(order - 1)->click();
            took << t.elapsed();
            QCOMPARE(w->displayOrder(), order);
            QCOMPARE(w->label4()->text(), QStringLiteral("1/5000"));
            QCOMPARE(filledRows(w), 20);
            if (running) {
                // The copy replaced kept the rows it had, left to be dropped in steps; one of
                // a megabyte or less (80 of these rows) is dropped at once.
                ++abandoned;
                const QList<std::pair<QString, qint64>> after = snapshotTables();
                const auto it = std::find_if(after.begin(), after.end(), [&](const auto& t) { return t.first == before.last().first; });
                if (it == after.end()) {
                    QVERIFY2(before.last().second <= 80, qPrintable(QString::number(before.last().second)));
                } else {
                    QCOMPARE(it->second, before.last().second);
                    QVERIFY(it->second < 5000);
                }
            }
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 30)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
        }
        // How many changes find the last copy still running depends on the machine's speed: a
        // quiet machine finishes more copies within the pause. Enough of them to try the path.
        qInfo("%d of 100 changes replaced a copy under way", abandoned);
        QVERIFY2(abandoned >= 30, qPrintable(QString::number(abandoned)));
        std::sort(took.begin(), took.end());
        qInfo("order changes: %lld ms median, %lld ms longest", took[took.size() / 2], took.last());
        QVERIFY(took[took.size() / 2] < 1000);  // at once, whatever the load; the bar is the benchmark's
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        QList<qint64> listed;
        for (const QVariantList& row : w->personRs().readColumns({QStringLiteral("会員NO")}))
            listed << row.value(0).toLongLong();
        QCOMPARE(listed, orderNumbers(book, order));
        QCOMPARE(snapshotTables().size(), 1);
        // Closed while copying: its table goes too, in steps from the event loop.
        w->option2(order % 6)->click();
        QVERIFY(w->copyingRecords());
        registry().unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE_WITH_TIMEOUT(snapshotTables().size(), 0, 60000);
    }

    // A copy replaced by an order change (done, or still under way) is dropped in steps from the
    // event loop: the click leaves it, and it empties over several rounds of the event loop, none
    // of them long, whatever its rows hold. The window ends with the one copy in use.
    void replacedCopiesAreDroppedInSteps_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("noteCharacters");
        QTest::addColumn<bool>("manyRounds");  // large enough to take more than one round
        QTest::newRow("plain records") << 6000 << 0 << false;
        QTest::newRow("notes of 3 KB") << 4000 << 1000 << true;
        QTest::newRow("notes of 250 KB") << 120 << 83334 << true;
    }
    void replacedCopiesAreDroppedInSteps()
    {
        QFETCH(int, records);
        QFETCH(int, noteCharacters);
        QFETCH(bool, manyRounds);
        const QString book = makeBook(records, QStringLiteral("落とす"));
        if (noteCharacters > 0)
            writeNotes(book, noteCharacters);
        Form4* w = showList(book);
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        for (int change = 0; change < 3; ++change) {
            const QString replaced = snapshotTables().last().first;
            w->option2((change + 1) % 6)->click();
            QCOMPARE(filledRows(w), std::min(records, 20));
            // Still there with every row after the click: nothing was dropped in it.
            const auto rowsOf = [&](const QString& table) -> qint64 {
                for (const auto& [name, rows] : snapshotTables())
                    if (name == table)
                        return rows;
                return -1;
            };
            QCOMPARE(rowsOf(replaced), qint64(records));
            qint64 longest = 0;
            int partly = 0;  // rounds after which the replaced table was left part emptied
            while (w->copyingRecords()) {
                QElapsedTimer t;
                t.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                longest = std::max(longest, t.elapsed());
                const qint64 left = rowsOf(replaced);
                if (left > 0 && left < records)
                    ++partly;
            }
            qInfo("change %d: longest round %lld ms, %d rounds left the table part emptied", change, longest, partly);
            if (manyRounds)
                QVERIFY2(partly >= 1, qPrintable(QString::number(partly)));
            QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));  // generous: the bar is the benchmark's
            QCOMPARE(rowsOf(replaced), qint64(-1));
            QCOMPARE(snapshotTables().size(), 1);
            QCOMPARE(snapshotTables().first().second, qint64(records));
        }
        QVERIFY(dialogs->shown().isEmpty());
    }

    // A write to the records while the window copies them ends the copy where it stands: the
    // write never waits for the rest to be copied. The records are opened again after it, the
    // saved record shown, and the copy is exact.
    void writeDuringACopy_data()
    {
        QTest::addColumn<bool>("sameConnection");
        QTest::newRow("a save of the program's own (the record window's connection)") << true;
        QTest::newRow("another connection of the program") << false;
    }
    void writeDuringACopy()
    {
        QFETCH(bool, sameConnection);
        const QString book = makeBook(5000, QStringLiteral("保存"));
        writeNotes(book, 4200);
        Form4* w = showList(book);
        QVERIFY(w->copyingRecords());
        const qint64 first = w->cell(1, 0)->text().toLongLong();
        const QString table = snapshotTables().last().first;
        const qint64 had = snapshotTables().last().second;
        QVERIFY(had < 5000);
        try {
            db::Database writer = sameConnection ? Module1::CurrentDb : db::Database::open(book);
            QCOMPARE(writer.execute(QStringLiteral("UPDATE \"個人台帳\" SET \"氏名\" = ? WHERE \"会員NO\" = ?"),
                                    {QStringLiteral("保存後"), first}),
                     1);
        } catch (const db::Error& e) {
            QFAIL(e.what());
        }
        // The copy was left where it stood, not finished for the write.
        const auto tables = snapshotTables();
        const auto it = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.first == table; });
        QVERIFY(it != tables.end());
        QVERIFY2(it->second < 5000, qPrintable(QString::number(it->second)));
        QTRY_COMPARE(w->cell(6, 0)->text(), QStringLiteral("保存後"));
        QCOMPARE(w->label4()->text(), QStringLiteral("1/5000"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        QList<qint64> listed;
        for (const QVariantList& row : w->personRs().readColumns({QStringLiteral("会員NO")}))
            listed << row.value(0).toLongLong();
        QCOMPARE(listed, orderNumbers(book, w->displayOrder()));
        QCOMPARE(w->personRs().readColumns({QStringLiteral("氏名")}, 0, 1).value(0).value(0).toString(), QStringLiteral("保存後"));
        QCOMPARE(snapshotTables().size(), 1);
        QVERIFY(dialogs->shown().isEmpty());
    }

    // Order changes in a row hold the book no longer than each copy: another program that
    // commits every 20 ms, waiting 3 s for a lock as this program does, is never refused.
    void orderChangesLetAnotherProgramCommit()
    {
        const QString book = makeBook(3000, QStringLiteral("並行"));
        writeNotes(book, 1000);
        Form4* w = showList(book);
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        std::atomic<bool> stop{false};
        std::atomic<int> commits{0};
        std::atomic<int> refused{0};
        std::thread other([&] {
            Plain p(book);
            sqlite3_busy_timeout(p.h, 3000);
            for (int i = 0; !stop; ++i) {
                const QByteArray sql = "UPDATE \"個人台帳\" SET \"備考\" = '" + QByteArray::number(i) + "' WHERE \"会員NO\" = 1";
                if (p.exec(sql) == SQLITE_OK)
                    ++commits;
                else
                    ++refused;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto joined = qScopeGuard([&] {
            stop = true;
            other.join();
        });
        for (int change = 0; change < 30; ++change) {
            w->option2((change + 1) % 6)->click();
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        stop = true;
        qInfo("%d commits, %d refused", commits.load(), refused.load());
        QCOMPARE(refused.load(), 0);
        QVERIFY(commits.load() > 0);
        QVERIFY2(dialogs->shown().isEmpty(), qPrintable(dialogs->shown().value(0).text));
    }

    // While another program holds a write, the window opens with no message and writes nothing;
    // an order change that the lock keeps out is told, and the order in force stays shown.
    void anotherProgramHoldsAWrite()
    {
        const QString book = makeBook(300, QStringLiteral("書込中"));
        QCOMPARE(Plain(book).exec("UPDATE \"管理情報\" SET \"表示順番\" = '3'"), SQLITE_OK);
        const QByteArray fileBefore = [&] {
            QFile f(book);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        Plain holder(book);
        QCOMPARE(holder.exec("BEGIN IMMEDIATE; UPDATE \"個人台帳\" SET \"備考\" = 'x' WHERE \"会員NO\" = 1"), SQLITE_OK);
        Form4* w = showList(book);
        QCOMPARE(w->displayOrder(), 3);
        QCOMPARE(w->label4()->text(), QStringLiteral("1/300"));
        QCOMPARE(filledRows(w), 20);
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        QVERIFY(dialogs->shown().isEmpty());
        QFile f(book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), fileBefore);
        f.close();
        // The order asked for cannot be stored while the lock holds: told, and order 3 stays.
        const QString shownFirst = w->cell(1, 0)->text();
        w->option2(0)->click();
        QCOMPARE(dialogs->shown().size(), 1);
        QVERIFY2(dialogs->shown().first().text.startsWith(QStringLiteral("3260\nほかのユーザーがロックしているため、更新できません。")),
                 qPrintable(dialogs->shown().first().text));
        QCOMPARE(w->displayOrder(), 3);
        QVERIFY(w->option2(2)->isChecked());
        QVERIFY(!w->option2(0)->isChecked());
        QCOMPARE(w->cell(1, 0)->text(), shownFirst);
        QTRY_VERIFY_WITH_TIMEOUT(!w->copyingRecords(), 60000);
        QCOMPARE(w->personRs().recordCount(), 300);
        // Once the lock is gone the order is stored and shown.
        QCOMPARE(holder.exec("ROLLBACK"), SQLITE_OK);
        w->option2(0)->click();
        QCOMPARE(w->displayOrder(), 1);
        QCOMPARE(Plain(book).column("SELECT CAST(\"表示順番\" AS INTEGER) FROM \"管理情報\"").value(0), 1);
        dialogs->clearRecord();
    }

    // Rows of 250 KB notes (83,334 characters of 3 bytes): each round of the event loop copies a few of them, however long the
    // machine takes (the rows a round takes are bounded by bytes), and no round waits long.
    void longNotesAreCopiedInShortRounds()
    {
        const QString book = makeBook(240, QStringLiteral("長い記事"));
        QCOMPARE(Plain(book).exec("UPDATE \"個人台帳\" SET \"記事\" = printf('%.*c', 83334, char(0x3042 + \"会員NO\" % 50))"), SQLITE_OK);
        Form4* w = showList(book);
        QVERIFY(w->copyingRecords());
        QCOMPARE(w->label4()->text(), QStringLiteral("1/240"));
        const QString table = snapshotTables().last().first;
        const auto copied = [&] { return Module1::CurrentDb.scalar(QStringLiteral("SELECT count(*) FROM temp.\"%1\"").arg(table)).toLongLong(); };
        qint64 longest = 0;
        qint64 most = 0;
        int rounds = 0;
        while (w->copyingRecords()) {
            const qint64 had = copied();
            QElapsedTimer t;
            t.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, t.elapsed());
            if (w->copyingRecords())
                most = std::max(most, copied() - had);
            ++rounds;
            QVERIFY(rounds < 100000);
        }
        qInfo("longest round %lld ms, at most %lld rows a round", longest, most);
        // 4 MB of values a step at most: 17 of these rows, the last one crossing the line.
        QVERIFY2(most <= 17, qPrintable(QString::number(most)));
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        QCOMPARE(w->personRs().recordCount(), 240);
        w->Command1_Click(3);
        QVERIFY(w->cell(22, 19)->text().startsWith(QString(100, QChar(0x3042 + 240 % 50))));
    }
};

QTEST_MAIN(TestForm4Copy)
#include "tst_form4copy.moc"
