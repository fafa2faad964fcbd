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
#include <sqlite3.h>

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
    // the first page on.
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
        w->Command1_Click(3);  // "最終" while the copy goes on
        QCOMPARE(w->label4()->text(), QString::number(expected.size() - 19) + QLatin1Char('/') + total);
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
                // The copy replaced kept the rows it had.
                ++abandoned;
                const QList<std::pair<QString, qint64>> after = snapshotTables();
                const auto it = std::find_if(after.begin(), after.end(), [&](const auto& t) { return t.first == before.last().first; });
                QVERIFY(it != after.end());
                QCOMPARE(it->second, before.last().second);
                QVERIFY(it->second < 5000);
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
