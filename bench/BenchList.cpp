// The list window's workloads: its load (the first page shown, and the whole snapshot copied) and its
// six order changes beside plain SQLite doing the same reads, page moves on the shown window with
// their paint beside plain SQLite reading the same twenty rows, the peak memory of a process
// showing it, and "WEB区分" over a category of 1,000 records. list-order-keys goes through the
// orders as keys through the options do, a change 30 ms after the last, each one's previous copy
// still under way: the median and the longest time of a change, against 50 ms and 100 ms.
//
// list-order-heavy: a book of records with a 3 KB note each, ten order changes 300 ms apart from
// the event loop, then idle until the copy (and the drop of the copies replaced) is done: the
// longest wait of the window's event loop (bar 0.1 s) and the peak of the temporary database,
// with no baseline.
//
// Baselines, one line each:
//   list-load          plain SQLite counting the records (the query's join without its order) and
//                      reading the query's first 20 rows in one read
//                      (the page's paint is the program's only)
//   list-load-copied   plain SQLite copying the whole query into a temporary table
//   list-order-1..6    plain SQLite copying the whole query of that order into a temporary table
//   list-order-keys    plain SQLite counting the records (the query's join without its order) and
//                      reading the first 20 rows of the order's query in one read, for each change
//   list-page-*        plain SQLite reading the same 20 rows of the page from a temporary copy of
//                      the query (the page's paint is the program's only)

#include "BenchCommon.h"

#include "list/Form4.h"
#include "platform/db/Database.h"
#include "platform/shell/RecordingOpener.h"
#include "platform/ui/ScriptedDialogs.h"
#include "records/DisplayOrder.h"
#include "shell/Module1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace bench {

namespace {

void setOrder(const QString& book, int order)
{
    db::Database::open(book).execute(QStringLiteral("UPDATE \"管理情報\" SET \"表示順番\" = ?"),
                                     {QString::number(order)});
}

// What the list window's snapshot does, with plain SQLite: the query copied into a temporary table.
void sqliteCopy(const QString& book, const QString& select)
{
    sqlite3* h = bench::openPlain(book, SQLITE_OPEN_READWRITE);
    const QByteArray sql = "CREATE TEMP TABLE copy AS " + select.toUtf8();
    sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(h, "DROP TABLE temp.copy", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// The rows of every order's query counted the plain way: the query's join without its order.
constexpr const char* kPlainCount = "SELECT count(*) FROM \"個人台帳\" AS p LEFT JOIN \"会員区分ｺｰﾄﾞ表\" AS c "
                                    "ON c.\"会員区分コード\" = p.\"会員区分\"";

// What the list window must read before its first page, with plain SQLite: the count of the records
// and the first 20 rows of the query, in one read.
void sqliteFirstPage(const QString& book, const QString& select)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(book).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, kPlainCount, -1, &s, nullptr);
    sqlite3_step(s);
    sqlite3_finalize(s);
    const QByteArray page = select.toUtf8() + " LIMIT 20";
    sqlite3_prepare_v2(h, page.constData(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            sqlite3_column_text(s, i);
    sqlite3_finalize(s);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// What an order change must read before its first page, with plain SQLite on a kept connection:
// the count of the order's query and its first 20 rows, in one read.
class PlainFirstPages {
public:
    explicit PlainFirstPages(const QString& book) { h_ = bench::openPlain(book, SQLITE_OPEN_READONLY); }
    ~PlainFirstPages() { sqlite3_close(h_); }
    PlainFirstPages(const PlainFirstPages&) = delete;
    PlainFirstPages& operator=(const PlainFirstPages&) = delete;
    void read(const QString& select)
    {
        sqlite3_exec(h_, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h_, kPlainCount, -1, &s, nullptr);
        sqlite3_step(s);
        sqlite3_finalize(s);
        const QByteArray page = select.toUtf8() + " LIMIT 20";
        sqlite3_prepare_v2(h_, page.constData(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                sqlite3_column_text(s, i);
        sqlite3_finalize(s);
        sqlite3_exec(h_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* h_ = nullptr;
};

// Runs the event loop for that long, as it runs between two keys.
void runEventLoopFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, int(ms - t.elapsed()));
}

// Plain SQLite over a temporary copy of a query, as the list window reads its snapshot: the 20
// rows of a page by their place.
class PlainPages {
public:
    PlainPages(const QString& book, const QString& select)
    {
        sqlite3_open_v2(QFile::encodeName(book).constData(), &h_, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray sql = "CREATE TEMP TABLE copy AS " + select.toUtf8();
        sqlite3_exec(h_, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(h_, "SELECT * FROM temp.copy WHERE rowid BETWEEN ?1 AND ?1 + 19", -1, &page_, nullptr);
    }
    ~PlainPages()
    {
        sqlite3_finalize(page_);
        sqlite3_close(h_);
    }
    PlainPages(const PlainPages&) = delete;
    PlainPages& operator=(const PlainPages&) = delete;
    void read(int position)
    {
        sqlite3_bind_int64(page_, 1, position + 1);
        while (sqlite3_step(page_) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(page_); ++i)
                sqlite3_column_text(page_, i);
        sqlite3_reset(page_);
    }

private:
    sqlite3* h_ = nullptr;
    sqlite3_stmt* page_ = nullptr;
};

// Runs the event loop until the window's snapshot is copied whole.
void finishCopy(const Form4& w)
{
    while (w.copyingRecords())
        QApplication::processEvents(QEventLoop::AllEvents);
}

double peakListMemoryMB(const Options& o, int n)
{
    const QString probe = QFileInfo(o.self).dir().filePath(QStringLiteral("bench_list_memory"));
    if (!QFileInfo::exists(probe)) {
        qWarning("list-memory: %s is not built", qPrintable(probe));
        return 0;
    }
    QProcess p;
    p.start(probe, {bookPath(o, n)});
    p.waitForFinished(-1);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble() / 1024.0;
}

// A copy of the generated book whose first 1,000 records (or all, when fewer) form one category,
// each with a web address, in the category order.
QString categoryBook(const Options& o, int n)
{
    const QString path = QDir(o.work).filePath(QStringLiteral("list-web-%1.mdb").arg(n));
    if (QFile::exists(path))
        return path;
    QFile::copy(bookPath(o, n), path);
    const db::Database d = db::Database::open(path);
    d.execute(QStringLiteral("UPDATE \"個人台帳\" SET \"会員区分\" = CASE WHEN \"会員NO\" <= 1000 THEN 1 ELSE 2 END, "
                             "\"WebHome\" = 'https://example.org/' || \"会員NO\""));
    return path;
}

// A copy of the generated book with a note of 3 KB (1,000 characters of 3 bytes) on every record.
QString heavyBook(const Options& o, int n)
{
    const QString path = QDir(bookFolder(o, n)).filePath(QStringLiteral("list-heavy-%1.mdb").arg(n));
    if (QFile::exists(path))
        return path;
    const QString making = path + QStringLiteral(".making");
    QFile::remove(making);
    QFile::copy(bookPath(o, n), making);
    db::Database::open(making).execute(
        QStringLiteral("UPDATE \"個人台帳\" SET \"記事\" = printf('%.*c', 1000, char(0x3042 + \"会員NO\" % 50))"));
    QFile::rename(making, path);
    return path;
}

// The temporary database of a connection, in MB (the pages it holds, free ones included).
double tempMB(sqlite3* h)
{
    sqlite3_stmt* s = nullptr;
    double mb = 0;
    if (sqlite3_prepare_v2(h, "SELECT (SELECT page_count FROM pragma_page_count('temp')) * (SELECT page_size FROM pragma_page_size('temp'))",
                           -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW)
        mb = sqlite3_column_double(s, 0) / (1024.0 * 1024.0);
    sqlite3_finalize(s);
    return mb;
}

Result orderHeavy(const Options& o, int n)
{
    constexpr int kChanges = 10;
    constexpr int kPauseMs = 300;
    Result r{QStringLiteral("list-order-heavy"), n};
    const QString book = heavyBook(o, n);
    setOrder(book, 1);
    QList<double> totals;
    for (int run = 0; run < o.runs; ++run) {
        Module1::PublishCurrentBook(book);
        Form4 w;
        w.formLoad();
        w.show();
        finishCopy(w);
        sqlite3* h = Module1::CurrentDb.handle();
        double peak = tempMB(h);
        int changes = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        // The changes come from the event loop, as keys do: each one's own time counts as a wait.
        QTimer keys;
        keys.setInterval(kPauseMs);
        QObject::connect(&keys, &QTimer::timeout, [&] {
            w.Option2_Click((changes + 1) % 6);
            if (++changes == kChanges)
                keys.stop();
        });
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(10);
        int beats = 0;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = qMax(longest, now - last);
            last = now;
            if (++beats % 10 == 0)
                peak = qMax(peak, tempMB(h));
        });
        beat.start();
        keys.start();
        while (changes < kChanges || w.copyingRecords())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = qMax(longest, clock.nsecsElapsed() - last);
        totals << clock.nsecsElapsed() / 1e9;
        r.longest = qMax(r.longest, double(longest) / 1e9);
        r.peakMB = qMax(r.peakMB, qMax(peak, tempMB(h)));
        w.close();
    }
    std::sort(totals.begin(), totals.end());
    r.median = totals.isEmpty() ? 0 : totals[totals.size() / 2];
    std::fprintf(stderr, "list-order-heavy %d: longest wait of the event loop %.1f ms (bar 100 ms), temporary space at most %.1f MB, idle after %.2f s\n",
                 n, r.longest * 1000, r.peakMB, r.median);
    Module1::PublishCurrentBook(bookPath(o, n));
    return r;
}

QList<Result> runList(const Options& o, int n)
{
    QList<Result> out;
    // A part runs when its name or the name of one of its workloads is asked for ("list-order-3").
    const auto asked = [&](const QString& part) { return wanted(o, part) || o.only.startsWith(part); };
    const QStringList names = {QStringLiteral("list-load"), QStringLiteral("list-order"), QStringLiteral("list-page"),
                               QStringLiteral("list-memory"), QStringLiteral("list-webcategory")};
    if (std::none_of(names.begin(), names.end(), asked))
        return out;
    ensureBook(o, n);
    if (wanted(o, QStringLiteral("list-order-heavy"))) {
        out << orderHeavy(o, n);
        if (o.only == QLatin1String("list-order-heavy"))
            return out;
    }
    const QString book = bookPath(o, n);
    setOrder(book, 1);

    if (wanted(o, QStringLiteral("list-load"))) {
        // Shown: the window loaded, shown and its first page painted.
        Result r{QStringLiteral("list-load"), n};
        r.median = programSeconds(o, [&] {
            Form4 w;
            w.formLoad();
            PaintCounter painted;
            painted.watch(&w);
            w.show();
            painted.settle();
        }, [&] { Module1::PublishCurrentBook(book); });
        r.baseline = baselineSeconds(o, [&] { sqliteFirstPage(book, listwin::OrderSnapshotSql(1)); });
        out << r;
    }
    if (wanted(o, QStringLiteral("list-load-copied"))) {
        Result whole{QStringLiteral("list-load-copied"), n};
        whole.median = programSeconds(o, [&] {
            Form4 w;
            w.formLoad();
            finishCopy(w);
        }, [&] { Module1::PublishCurrentBook(book); });
        whole.baseline = baselineSeconds(o, [&] { sqliteCopy(book, listwin::OrderSnapshotSql(1)); });
        out << whole;
    }

    Module1::PublishCurrentBook(book);
    Form4 w;
    w.formLoad();
    w.show();
    finishCopy(w);
    if (asked(QStringLiteral("list-order"))) {
        for (int order = 1; order <= 6; ++order) {
            Result r{QStringLiteral("list-order-%1").arg(order), n};
            if (!wanted(o, r.name))
                continue;
            // From another order each time, so that every run opens the records; until the
            // snapshot is copied whole.
            r.median = programSeconds(o, [&] {
                w.Option2_Click(order - 1);
                finishCopy(w);
            }, [&] {
                w.Option2_Click(order == 1 ? 1 : 0);
                finishCopy(w);
            });
            r.baseline = baselineSeconds(o, [&] { sqliteCopy(book, listwin::OrderSnapshotSql(order)); });
            out << r;
        }
        w.Option2_Click(0);
        finishCopy(w);
    }
    if (wanted(o, QStringLiteral("list-order-keys"))) {
        // Ten changes a run, each 30 ms after the last, from order 1 copied whole.
        constexpr int kChanges = 10;
        constexpr int kPauseMs = 30;
        Result r{QStringLiteral("list-order-keys"), n};
        QList<double> program;
        QList<double> plain;
        for (int run = 0; run < o.runs && o.side != QLatin1String("baseline"); ++run) {
            w.Option2_Click(0);
            finishCopy(w);
            for (int k = 0; k < kChanges; ++k) {
                const int order = (k + 1) % 6 + 1;
                QElapsedTimer t;
                t.start();
                timedWork([&] { w.Option2_Click(order - 1); });
                program << t.nsecsElapsed() / 1e9;
                runEventLoopFor(kPauseMs);
            }
        }
        finishCopy(w);
        if (o.side != QLatin1String("program")) {
            PlainFirstPages pages(book);
            for (int run = 0; run < o.runs; ++run)
                for (int k = 0; k < kChanges; ++k) {
                    const QString select = listwin::OrderSnapshotSql((k + 1) % 6 + 1);
                    QElapsedTimer t;
                    t.start();
                    timedWork([&] { pages.read(select); });
                    plain << t.nsecsElapsed() / 1e9;
                }
        }
        const auto median = [](QList<double> v) {
            std::sort(v.begin(), v.end());
            return v.isEmpty() ? 0.0 : v[v.size() / 2];
        };
        r.median = median(program);
        r.baseline = median(plain);
        r.longest = program.isEmpty() ? 0.0 : *std::max_element(program.begin(), program.end());
        std::fprintf(stderr, "list-order-keys %d: a change %.1f ms median (bar 50 ms), %.1f ms longest (bar 100 ms)\n", n,
                     r.median * 1000, r.longest * 1000);
        out << r;
        w.Option2_Click(0);
        finishCopy(w);
    }
    if (wanted(o, QStringLiteral("list-page"))) {
        // On the screen (the offscreen platform): a move is done when the window has painted it.
        const int runs = qMax(o.runs, 25);
        QScrollBar* bar = w.hScroll1();
        PaintCounter painted;
        painted.watch(&w);
        painted.settle();
        PlainPages plain(book, listwin::OrderSnapshotSql(1));
        const int last = qMax(0, bar->maximum());
        auto page = [&](const QString& name, const std::function<void()>& move, int from, int to) {
            Result r{name, n};
            r.median = medianSeconds(runs, [&] {
                move();
                painted.settle();
            }, [&] {
                bar->setValue(from);
                painted.settle();
            });
            r.baseline = medianSeconds(runs, [&] { plain.read(to); });
            out << r;
        };
        page(QStringLiteral("list-page-next"), [&] { w.Command1_Click(2); }, 0, qMin(20, last));
        page(QStringLiteral("list-page-last"), [&] { w.Command1_Click(3); }, 0, qMax(0, last - 19));
        page(QStringLiteral("list-page-end"), [&] { bar->setValue(bar->maximum()); }, 0, last);
        page(QStringLiteral("list-page-back"), [&] { bar->setValue(0); }, last, 0);
    }
    w.close();

    if (wanted(o, QStringLiteral("list-memory"))) {
        Result r{QStringLiteral("list-memory"), n};
        r.peakMB = peakListMemoryMB(o, n);
        out << r;
    }

    if (wanted(o, QStringLiteral("list-webcategory"))) {
        const QString web = categoryBook(o, n);
        setOrder(web, 4);
        Module1::PublishCurrentBook(web);
        Form4 list;
        list.formLoad();
        desktop::RecordingOpener opener;
        desktop::ScopedOpener scope(&opener);
        auto* dialogs = dynamic_cast<ui::ScriptedDialogs*>(&ui::dialogs());
        Result r{QStringLiteral("list-webcategory"), n};
        r.median = medianSeconds(o.runs, [&] { list.Command1_Click(7); }, [&] {
            opener.requestedUrls.clear();
            opener.openedUrls.clear();
            if (dialogs)
                dialogs->queueAnswer(ui::Answer::Yes);  // the question before more than 20 pages
        });
        if (opener.openedUrls.size() != qMin(n, 1000))
            qWarning("list-webcategory opened %d pages", int(opener.openedUrls.size()));
        out << r;
        Module1::PublishCurrentBook(book);
    }
    return out;
}

} // namespace

static RegisterGroup g(QStringLiteral("list"), [](const Options& o) {
    QList<Result> all;
    for (int n : o.sizes)
        all << runList(o, n);
    return all;
});

} // namespace bench
