/*
 * Runs the benchmark workloads and holds their shared helpers. Each workload times the program's
 * own code and a plain SQLite baseline doing the same job. The timing helpers run each side
 * several times and keep the median, and every timed call goes through timedWork. Generated books
 * are made once under the work folder and reused. runAll installs scripted dialogs first, then
 * runs the built-in workloads for each size, then the groups that other files register through
 * RegisterGroup, printing each result as it arrives.
 */
#include "BenchCommon.h"

#include "DemoFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Schema.h"
#include "platform/text/Cp932.h"
#include "records/AddressBookCsv.h"
#include "shell/Form1.h"
#include "shell/Module1.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace bench {

// prepare runs before the timer starts, so only work is measured; runs must be at least one, since
// the sorted list is indexed unconditionally.
double medianSeconds(int runs, const std::function<void()>& work, const std::function<void()>& prepare)
{
    QList<double> t;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        timedWork(work);
        t << timer.nsecsElapsed() / 1e9;
    }
    std::sort(t.begin(), t.end());
    // Upper median: 5 runs sorted give index 2, the third; 4 runs also give index 2, the higher of
    // the middle two.
    return t[t.size() / 2];
}

__attribute__((noinline)) void timedWork(const std::function<void()>& work)
{
    work();
    // The memory clobber stops the compiler from moving memory reads or writes of the work across
    // the end of this call.
    asm volatile("" ::: "memory");  // not folded into its caller
}

double programSeconds(const Options& o, const std::function<void()>& work, const std::function<void()>& prepare)
{
    // With side "baseline" the program is not run and its median stays 0.
    return o.side == QLatin1String("baseline") ? 0 : medianSeconds(o.runs, work, prepare);
}

double baselineSeconds(const Options& o, const std::function<void()>& work, const std::function<void()>& prepare)
{
    // With side "program" the baseline stays 0, which print shows as "-" in both the baseline and
    // ratio columns.
    return o.side == QLatin1String("program") ? 0 : medianSeconds(o.runs, work, prepare);
}

QString bookFolder(const Options& o, int n) { return QDir(o.work).filePath(QStringLiteral("book%1").arg(n)); }
// For example work/book1000/生成住所録.mdb for a book of 1000 records.
QString bookPath(const Options& o, int n) { return QDir(bookFolder(o, n)).filePath(QStringLiteral("生成住所録.mdb")); }

void ensureBook(const Options& o, int n)
{
    // Only the book file is checked, so a book made in an earlier run is reused as it stands.
    if (QFile::exists(bookPath(o, n)))
        return;
    QString error;
    if (!demo::makeGeneratedBook(bookFolder(o, n), n, {}, &error))
        qFatal("cannot make a book of %d records: %s", n, qPrintable(error));
}

void print(const Result& r)
{
    // A zero value means "not measured" and prints as "-"; the ratio is median over baseline, so
    // 0.5 s against 0.25 s prints 2.00.
    const QString base = r.baseline > 0 ? QString::number(r.baseline, 'f', 4) : QStringLiteral("-");
    const QString ratio = r.baseline > 0 ? QString::number(r.median / r.baseline, 'f', 2) : QStringLiteral("-");
    const QString peak = r.peakMB > 0 ? QString::number(r.peakMB, 'f', 1) : QStringLiteral("-");
    std::printf("%-22s %9d %11.4f %11s %7s %9s", qPrintable(r.name), r.records, r.median, qPrintable(base),
                qPrintable(ratio), qPrintable(peak));
    if (r.longest > 0)
        std::printf("  longest %.4f", r.longest);
    std::printf("\n");
    // Flushed after each line so progress shows while later workloads still run, even when stdout
    // is a pipe.
    std::fflush(stdout);
}

int programCacheSize(const QString& anyBook)
{
    // The function-local static is computed once per process from the first book passed; later
    // calls return that value whatever book they name.
    static const int size = [&] {
        const db::Database d = db::Database::open(anyBook, db::OpenMode::ReadOnly);
        return d.scalar(QStringLiteral("PRAGMA cache_size")).toInt();
    }();
    return size;
}

qint64 peakResidentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line reads like "VmHWM:   12345 kB": mid(6) drops the label, trimming and taking the first
    // word leaves 12345. A file without that line yields 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

sqlite3* openPlain(const QString& path, int flags)
{
    // Read before opening, so the engine's own value is fetched through its connection on the
    // first call.
    const int cache = programCacheSize(path);
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, flags, nullptr) != SQLITE_OK)
        qFatal("cannot open %s: %s", qPrintable(path), h ? sqlite3_errmsg(h) : "out of memory");
    const QByteArray pragma = "PRAGMA cache_size = " + QByteArray::number(cache);
    sqlite3_exec(h, pragma.constData(), nullptr, nullptr, nullptr);
    return h;
}

// Substring match: an empty filter selects everything, and "csv" selects both csv-export and
// csv-import.
bool wanted(const Options& o, const QString& name) { return o.only.isEmpty() || name.contains(o.only); }

static QMap<QString, Group>& groups()
{
    // A function-local static, so registrations made by static objects in other files work
    // whatever their initialisation order.
    static QMap<QString, Group> g;
    return g;
}

RegisterGroup::RegisterGroup(const QString& name, Group g)
{
    // The map is keyed by name, so runAll runs groups in name order; registering a name twice
    // replaces the earlier group.
    groups().insert(name, std::move(g));
}

// 1. The main window lists 101 books with their titles.
static Result listBooks(const Options& o)
{
    const int n = 1000;
    ensureBook(o, n);
    const QString folder = QDir(o.work).filePath(QStringLiteral("list101"));
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < 101; ++i) {
        // Files book000.mdb to book100.mdb, all copies of the 1000-record book.
        const QString f = QDir(folder).filePath(QStringLiteral("book%1.mdb").arg(i, 3, 10, QLatin1Char('0')));
        // Copies are kept between runs; QFile::copy also leaves an existing common database
        // untouched.
        if (!QFile::exists(f))
            QFile::copy(bookPath(o, n), f);
        files << f;
    }
    QDir(folder).mkpath(QStringLiteral("共通情報"));
    QFile::copy(QDir(bookFolder(o, n)).filePath(QStringLiteral("共通情報/共通情報.mdb")),
                QDir(folder).filePath(QStringLiteral("共通情報/共通情報.mdb")));
    QString error;
    Module1::WritePmPath(folder, files.first(), &error);
    const QString saved = QDir::currentPath();
    // The current directory is the books' folder only while the window loads, then restored.
    QDir::setCurrent(folder);
    Form1 form;
    form.formLoad();
    QDir::setCurrent(saved);
    // The count is checked before timing, so the timed refill works on a complete list.
    if (form.dbFileNames().size() != 101)
        qFatal("the main window listed %d books", int(form.dbFileNames().size()));
    Result r{QStringLiteral("list-101-books"), n};
    r.median = medianSeconds(o.runs, [&] { form.FillDatabaseFileList(); });
    // Baseline: each of the 101 files opened, one title read and the file closed, with no
    // statement reused.
    r.baseline = medianSeconds(o.runs, [&] {
        for (const QString& file : files) {
            sqlite3* h = openPlain(file, SQLITE_OPEN_READONLY);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(h, "SELECT \"タイトル\" FROM \"管理情報\"", -1, &s, nullptr);
            sqlite3_step(s);
            (void)sqlite3_column_text(s, 0);
            sqlite3_finalize(s);
            sqlite3_close(h);
        }
    });
    return r;
}

// 6. The CSV export of the whole book.
static Result exportCsv(const Options& o, int n)
{
    ensureBook(o, n);
    // Opened once outside timing; each run opens its own recordset on the query.
    const db::Database book = db::Database::open(bookPath(o, n));
    const QString out = QDir(bookFolder(o, n)).filePath(QStringLiteral("export"));
    Result r{QStringLiteral("csv-export"), n};
    r.median = medianSeconds(o.runs, [&] {
        db::Recordset rs = book.openRecordset(QStringLiteral("Q_個人台帳"));
        const records::CsvExportResult e = records::ExportAddressBookCsv(rs, {}, out, QDate::currentDate());
        if (!e.ok)
            qFatal("export failed: %s", qPrintable(e.error));
    });
    // The baseline runs the sqlite3 shell as a child process, so its time includes starting that
    // process; the output goes beside the program's export.
    r.baseline = medianSeconds(o.runs, [&] {
        QProcess p;
        p.setStandardOutputFile(out + QStringLiteral("-baseline.csv"));
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-csv"), QStringLiteral("-cmd"),
                 QStringLiteral("PRAGMA cache_size = %1").arg(programCacheSize(bookPath(o, n))), bookPath(o, n),
                 QStringLiteral("SELECT * FROM \"Q_個人台帳\"")});
        p.waitForFinished(-1);
    });
    return r;
}

// Plain SQLite loading a CSV file into an empty book's personal-record table, as the import does
// it: the file decoded from code page 932 to UTF-8, its lines split into cells (quoted cells
// with doubled quotes and line breaks), one bound insert a line in one transaction, the unique
// "会員NO" index kept and the other indexes dropped before the load and built after it.
static void sqliteLoadCsv(const QString& csv, const QString& book)
{
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(csv));
    QStringDecoder decode("windows-31j");
    // The whole file is decoded and converted to UTF-8 once, before the transaction starts.
    const QByteArray text = QString(decode(f.readAll())).toUtf8();

    sqlite3* h = openPlain(book, SQLITE_OPEN_READWRITE);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    QList<QByteArray> creates;
    {
        sqlite3_stmt* s = nullptr;
        // Only non-unique indexes with stored SQL are chosen; automatic indexes have no SQL and
        // unique ones stay, so 会員NO uniqueness is still enforced during the load.
        sqlite3_prepare_v2(h, "SELECT m.name, m.sql FROM sqlite_master AS m JOIN pragma_index_list('個人台帳') AS i "
                              "ON i.name = m.name WHERE m.sql IS NOT NULL AND i.\"unique\" = 0", -1, &s, nullptr);
        QList<QByteArray> names;
        while (sqlite3_step(s) == SQLITE_ROW) {
            names << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            creates << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        }
        sqlite3_finalize(s);
        // Dropped only after the select is finalized, so no statement is stepping while the schema
        // changes.
        for (const QByteArray& n : names)
            sqlite3_exec(h, ("DROP INDEX \"" + n + "\"").constData(), nullptr, nullptr, nullptr);
    }
    // The 38 cells go to the table's first 38 fields, the number as a number.
    QByteArray columns, marks;
    const QList<db::schema::FieldDef>& fields = db::schema::personFields();
    // For example, two fields would give the column list "a","b" and the marks ?,?; here it is 38
    // of each.
    for (int i = 0; i < 38; ++i) {
        columns += (i ? ",\"" : "\"") + fields[i].name.toUtf8() + "\"";
        marks += i ? ",?" : "?";
    }
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(h, ("INSERT INTO \"個人台帳\"(" + columns + ") VALUES(" + marks + ")").constData(), -1, &ins, nullptr);
    const char* p = text.constData();
    const char* end = p + text.size();
    bool header = true;
    QByteArray cell;
    while (p < end) {
        int column = 0;
        bool lineDone = false;
        while (!lineDone) {
            cell.clear();
            // Inside quotes a doubled quote adds one quote and any other byte, line breaks
            // included, is copied until the closing quote.
            if (p < end && *p == '"') {
                ++p;
                while (p < end) {
                    if (*p == '"') {
                        if (p + 1 < end && p[1] == '"') {
                            cell += '"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    cell += *p++;
                }
            }
            // Bytes after a closing quote up to the delimiter are appended too: "a""b",c gives a"b
            // and then c.
            while (p < end && *p != ',' && *p != '\r' && *p != '\n')
                cell += *p++;
            // The first line is the header and is not bound; cells past the 38th are read but
            // dropped.
            if (!header && column < 38) {
                // A cell that is not a number binds 0.
                if (column == 0)
                    sqlite3_bind_int64(ins, 1, cell.toLongLong());
                else
                    sqlite3_bind_text(ins, column + 1, cell.constData(), int(cell.size()), SQLITE_TRANSIENT);
            }
            ++column;
            if (p < end && *p == ',') {
                ++p;
            } else {
                // CR, LF or CRLF ends the line; a final line break ends the outer loop with no
                // empty row inserted.
                if (p < end && *p == '\r')
                    ++p;
                if (p < end && *p == '\n')
                    ++p;
                lineDone = true;
            }
        }
        if (!header) {
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        header = false;
    }
    sqlite3_finalize(ins);
    // Indexes are rebuilt inside the same transaction, before the commit.
    for (const QByteArray& c : creates)
        sqlite3_exec(h, c.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// 7. The CSV import of that file into an empty book (replacing).
static Result importCsv(const Options& o, int n)
{
    const QString csv = QDir(bookFolder(o, n)).filePath(QStringLiteral("export.csv"));
    if (!QFile::exists(csv))
        exportCsv(Options{{n}, 1, o.work, {}, o.self}, n);
    const QString target = QDir(bookFolder(o, n)).filePath(QStringLiteral("import.mdb"));
    const QString baseTarget = QDir(bookFolder(o, n)).filePath(QStringLiteral("import-baseline.mdb"));
    Result r{QStringLiteral("csv-import"), n};
    r.median = medianSeconds(
        o.runs,
        [&] {
            const db::Database book = db::Database::open(target);
            // As the record window reads it: decoded and checked to be code page 932 in one pass.
            const text::ReadResult file = text::readCp932File(csv);
            if (file.check.notCp932 != text::NotCp932::No)
                qFatal("the export was refused as not code page 932 (line %d)", file.check.line);
            const records::ParsedCsv parsed = records::ParseAddressBookCsv(file.content, {}, {}, QStringLiteral("東京都"),
                                                                            QDate::currentDate());
            // true selects replacing, and the added count must equal n.
            const records::CsvImportResult res = records::ImportAddressBookCsv(book, parsed, true);
            if (!res.ok || res.added != n)
                qFatal("import failed: %s (%d)", qPrintable(res.error), res.added);
        },
        [&] {
            // Untimed: each run starts from a freshly made empty book.
            QFile::remove(target);
            QString error;
            db::schema::createAddressBook(target, QStringLiteral("取込"), &error);
        });
    r.baseline = medianSeconds(
        o.runs, [&] { sqliteLoadCsv(csv, baseTarget); },
        [&] {
            QFile::remove(baseTarget);
            QString error;
            db::schema::createAddressBook(baseTarget, QStringLiteral("取込"), &error);
        });
    // The baseline loaded every line.
    {
        // Checked after timing, on the book of the last baseline run.
        const db::Database loaded = db::Database::open(baseTarget);
        const qint64 rows = loaded.scalar(QStringLiteral("SELECT count(*) FROM \"個人台帳\"")).toLongLong();
        if (rows != n)
            qFatal("the plain load stored %lld of %d records", rows, n);
    }
    return r;
}

QList<Result> runAll(const Options& o)
{
    // Nothing may wait for a person: every box is answered and recorded.
    static ui::ScriptedDialogs dialogs;
    ui::setDialogs(&dialogs);
    QList<Result> all;
    auto add = [&](const Result& r) {
        print(r);
        all << r;
    };
    // The import comes after the export for each size because it reads the export's CSV.
    if (wanted(o, QStringLiteral("list-101-books")))
        add(listBooks(o));
    for (int n : o.sizes) {
        for (const Result& r : runRecordWindow(o, n))
            if (wanted(o, r.name))
                add(r);
        if (wanted(o, QStringLiteral("csv-export")))
            add(exportCsv(o, n));
        if (wanted(o, QStringLiteral("csv-import")))
            add(importCsv(o, n));
    }
    // Group results are added unfiltered, since each group checks wanted() itself.
    for (auto it = groups().cbegin(); it != groups().cend(); ++it)
        for (const Result& r : it.value()(o))
            add(r);
    return all;
}

bool PaintCounter::eventFilter(QObject*, QEvent* e)
{
    if (e->type() == QEvent::Paint)
        ++paints;
    // Returning false lets the paint reach its widget; the filter only counts.
    return false;
}

void PaintCounter::watch(QWidget* w)
{
    w->installEventFilter(this);
    // Only children that exist now are watched; widgets created later are not counted.
    for (QWidget* child : w->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void PaintCounter::unwatch(QWidget* w)
{
    for (QWidget* child : w->findChildren<QWidget*>())
        child->removeEventFilter(this);
    w->removeEventFilter(this);
}

void PaintCounter::settle() const
{
    const int before = paints;
    // Up to 20 passes while no new paint arrives, then one more pass for events the paint caused;
    // with no paint at all that makes 21 passes.
    for (int i = 0; i < 20 && paints == before; ++i)
        QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace bench
