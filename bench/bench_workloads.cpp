// Workloads of the program on books of generated records, each beside a baseline that does the
// same work with plain SQLite (C calls or the sqlite3 tool) in the same run, so that the ratio
// holds on a noisy machine. Prints one line per workload and size and writes the same as JSON.
//
//   bench_workloads [--sizes 1000,10000,100000] [--runs 5] [--work <folder>] [--json <file>]
//                   [--only <name>] [--side program|baseline]

#include "BenchCommon.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

// What each baseline does, one line each: the plain way of the same work, in the same run.
static const char* const kBaselines[][2] = {
    {"list-101-books", "101 books opened with plain SQLite, each one's title read"},
    {"record-load", "the keys of the first display order's query read, then its first row"},
    {"record-next", "one record read whole by its key and the shown picture's file looked at (the paint is the program's only)"},
    {"record-order", "the keys of the reading-order query read"},
    {"record-search", "every name read on a kept connection, folded as the search folds, the folded key looked for; the shown record read again"},
    {"record-search-kana", "every reading read on a kept connection, folded as the search folds, the folded key looked for; the shown record read again"},
    {"record-search-phone", "count(*) of the records whose home or mobile number holds the key"},
    {"csv-export", "the sqlite3 tool writing the whole first-order query as CSV"},
    {"csv-import", "the file decoded, split and inserted with one bound statement in one transaction, indexes rebuilt"},
    {"dialler-load", "every column of the member's history rows read"},
    {"dialler-load-large", "the keys of the member's 1/10 of the history read, and every column of the 40 rows shown"},
    {"dialler-delete-all", "the member's history rows deleted in one transaction"},
    {"filtered-open", "every column of one member's history rows read with a bound statement"},
    {"find-first", "the keys of the last category's records read from the category-ordered query"},
    {"list-load", "the records counted (the query's join without its order) and the first order's first 20 rows read in one read (the paint is the program's only)"},
    {"list-load-copied", "the first order's query copied into a temporary table"},
    {"list-order-keys", "for each change, the records counted (the query's join without its order) and the order's first 20 rows read in one read on a kept connection"},
    {"list-order-N", "order N's query copied into a temporary table"},
    {"list-page-next", "the same 20 rows of the page read from a temporary copy of the query (the paint is the program's only)"},
    {"list-page-last", "the same 20 rows of the page read from a temporary copy of the query (the paint is the program's only)"},
    {"list-page-end", "the same 20 rows of the page read from a temporary copy of the query (the paint is the program's only)"},
    {"list-page-back", "the same 20 rows of the page read from a temporary copy of the query (the paint is the program's only)"},
    {"mail-fetch", "every message file parsed by GMime in the same process"},
    {"mail-attach-save", "every attachment's part found in its message parsed by GMime and decoded into a file of its own"},
    {"mail-send", "the same fake sendmail started with posix_spawn and the same bytes, once per message"},
    {"mail-recipients", "the \"全員\" addresses and names read from the first-order query and joined"},
    {"mail-register", "the senders inserted in one transaction, then one mkdir for each of both folders of every record"},
    {"mail-csv", "the same cells read from a snapshot of the Maildir, quoted, each line encoded to code page 932 and written, the file put in place at the end"},
    {"mail-csv-bodies", "the same, each file's body text read by GMime as its line is written (at 100,000: 2,000 messages of 1 MB bodies)"},
    {"mailwin-recipients", "the \"全員\" texts read and joined, and their shown start put into two plain line edits"},
    {"mailwin-load-sparse", "the 2,000 ordinary message files parsed whole by GMime's file stream (the 1 GB file left out)"},
    {"mailwin-load-parts", "the 2,000 ordinary message files and one plain text message of the hostile file's size parsed whole by GMime's file stream"},
    {"mailwin-load-parts-4mb", "the same, with a plain text message of the 4 MB file's size"},
    {"mailwin-load-nested", "the same, with a plain text message of the nested file's size"},
    {"mailwin-load-hostile", "the 2,000 ordinary message files parsed whole by GMime's file stream (the four hostile files left out)"},
    {"mailwin-load-slow", "the 2,000 ordinary message files parsed whole by GMime's file stream (the 40 slow files left out)"},
    {"printing-load", "the keys of the first order's query read"},
    {"printing-labels-pdf", "the label lines read with plain SQLite and drawn with QPainter into a PDF"},
    {"viewer-open-metafiles", "a plain window shown with the JPEG read at the fitted size"},
    {"viewer-metafile-wait", "the longest wait of the same timer on an idle event loop for a second"},
    {"weblink-load", "the title, captions and categories read, the category-ordered query keyed, category 1's names read"},
    {"weblink-last-category", "the names of the last category's records read with one bound statement"},
    {"weblink-one-category", "the names of the category holding every record read with one bound statement"},
    {"weblink-add", "a record inserted, the category-ordered query keyed again and the category's names read"},
    {"weblink-delete", "a record deleted, the category-ordered query keyed again and the category's names read"},
    {"weblink-open-all", "the category's non-blank addresses read and handed to the same opener"},
};

// Builds the --help description: a fixed header, one line per kBaselines row, then a closing note.
// A field width of -22 left-justifies each name and pads it on the right; a longer name is not cut
// and only pushes its text along. For example, "mailwin-load-parts-4mb" is exactly 22 characters,
// so it gets no padding and only the literal space before its description.
static QString baselineHelp()
{
    QString text = QStringLiteral(
        "Workloads of the program on generated books, each beside a plain baseline (SQLite with the program's page\n"
        "cache, GMime, QPainter) run in the same process; ratio = median / baseline. The baselines:\n");
    for (const auto& b : kBaselines)
        text += QStringLiteral("  %1 %2\n").arg(QString::fromUtf8(b[0]), -22).arg(QString::fromUtf8(b[1]));
    text += QStringLiteral("Workloads without a baseline hold an absolute bar.");
    return text;
}

// True when --help says what the workload's baseline does.
static bool described(const QString& workload)
{
    // A name ending in "-N" stands for a family of workloads. chopped(1) drops the "N", so
    // "list-order-N" covers any workload starting with "list-order-", such as "list-order-3".
    // "list-order-keys" matches both its own row and this pattern. Every other row must match
    // exactly.
    for (const auto& b : kBaselines) {
        const QString name = QString::fromUtf8(b[0]);
        if (name == workload || (name.endsWith(QLatin1String("-N")) && workload.startsWith(name.chopped(1))))
            return true;
    }
    // False makes main warn on stderr that a workload with a baseline has no line in --help.
    return false;
}

// Handles the internal probes first, each of which returns at once. Otherwise it runs every
// workload through bench::runAll, then writes one JSON object per result.
int main(int argc, char* argv[])
{
    // The printing probe starts as a program does, before any QApplication.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--print-probe") == 0)
            return bench::printProbe(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    // Set before QApplication is constructed, because the platform plugin is chosen then. qputenv
    // replaces any value already in the environment, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(baselineHelp());
    p.addHelpOption();
    // Defaults apply when an option is absent: three sizes and 5 runs. --work and --json have no
    // default here and are resolved below.
    p.addOption({"sizes", "record counts", "list", "1000,10000,100000"});
    p.addOption({"runs", "runs of each workload", "n", "5"});
    p.addOption({"work", "folder for the generated books (kept between runs)", "folder"});
    p.addOption({"json", "where to write the results", "file"});
    p.addOption({"only", "run only the workloads whose name contains this", "text"});
    p.addOption({"side", "run only one side of the list window's workloads: program or baseline (for an instruction count)", "side"});
    // The help texts mark these probe options as internal. Each one names a book or maildir to
    // measure in a process of its own. The path in o.self is this executable, so it can be started
    // again with one of them.
    p.addOption({"memory-probe", "internal: load the record window on a book and print the peak memory", "book"});
    p.addOption({"print-probe", "internal: print every record of a book as labels to PDF in a fresh process (program|book|pdf or plain|book|pdf)", "what"});
    p.addOption({"mail-window-probe", "internal: load the mail window on book|maildir and print the peak memory", "book"});
    p.addOption({"mail-window-readers-probe", "internal: load the mail window on book|maildir and print the peak memory of it and of its mail readers", "book"});
    p.addOption({"mail-csv-probe", "internal: write the received-mail list with bodies of maildir|file and print the peak memory", "maildir"});
    p.addOption({"mail-attach-probe", "internal: save every attachment of maildir|folder and print the peak memory", "maildir"});
    // QCommandLineParser::process prints help or an unknown-option error and exits the process
    // itself, so the code below sees only accepted options.
    p.process(app);

    // The probes are checked in a fixed order; the first one set runs alone, and its return value
    // becomes the exit code. --print-probe never reaches this point, because the loop before
    // QApplication already returned for it.
    if (p.isSet("memory-probe"))
        return bench::memoryProbe(p.value("memory-probe"));
    if (p.isSet("mail-window-probe"))
        return bench::mailWindowMemoryProbe(p.value("mail-window-probe"));
    if (p.isSet("mail-window-readers-probe"))
        return bench::mailWindowReadersProbe(p.value("mail-window-readers-probe"));
    if (p.isSet("mail-csv-probe"))
        return bench::mailCsvMemoryProbe(p.value("mail-csv-probe"));
    if (p.isSet("mail-attach-probe"))
        return bench::mailAttachMemoryProbe(p.value("mail-attach-probe"));

    // The temporary folder is removed when scratch is destroyed at the end of main. Generated
    // books therefore outlive the run only when --work names a folder.
    QTemporaryDir scratch;
    const QString work = p.isSet("work") ? p.value("work") : scratch.path();
    // mkpath also creates any missing parent folders; its result is not checked.
    QDir().mkpath(work);
    bench::Options o;
    // toInt gives 0 for text that is not a number, and qMax raises anything below 1 to 1. For
    // example, "--runs abc" and "--runs -3" both give one run.
    o.runs = qMax(1, p.value("runs").toInt());
    // Made absolute so that a relative --work still names the same folder wherever it is used
    // later.
    o.work = QDir(work).absolutePath();
    // Both are passed on as typed and are empty strings when the option is not set.
    o.only = p.value("only");
    o.side = p.value("side");
    o.self = QCoreApplication::applicationFilePath();
    // SkipEmptyParts drops the empty items of "1000,,10000" or of a trailing comma. A part that is
    // not a number still goes in, as 0 from toInt; "1000,x" gives the sizes 1000 and 0.
    for (const QString& s : p.value("sizes").split(',', Qt::SkipEmptyParts))
        o.sizes << s.toInt();

    // The header goes out before any workload runs. The name column is left-justified in 22
    // characters and the number columns are right-justified.
    std::printf("%-22s %9s %11s %11s %7s %9s\n", "workload", "records", "median_s", "baseline_s", "ratio", "peak_MB");
    const QList<bench::Result> results = bench::runAll(o);
    QJsonArray arr;
    for (const bench::Result& r : results) {
        // Only a warning: the result is still written to the JSON like any other.
        if (r.baseline > 0 && !described(r.name))
            std::fprintf(stderr, "%s has a baseline that --help does not describe\n", qPrintable(r.name));
        // Every object has workload, records and median_s. The optional keys appear only for
        // positive values, so a zero means absent rather than zero. ratio is computed only under
        // baseline > 0, so it never divides by zero; for example, a median of 0.30 s against a
        // baseline of 0.10 s gives 3.0.
        QJsonObject j{{"workload", r.name}, {"records", r.records}, {"median_s", r.median}};
        if (r.baseline > 0) {
            j["baseline_s"] = r.baseline;
            j["ratio"] = r.median / r.baseline;
        }
        if (r.peakMB > 0)
            j["peak_MB"] = r.peakMB;
        if (r.longest > 0)
            j["longest_s"] = r.longest;
        arr.append(j);
    }
    // Without --json the file is bench.json in the work folder.
    const QString json = p.isSet("json") ? p.value("json") : QDir(work).filePath("bench.json");
    QFile f(json);
    // If the file cannot be opened, nothing is written, yet the message below is still printed.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(arr).toJson());
    std::printf("results written to %s\n", qPrintable(json));
    // The exit code is 0 whatever the results or the write gave.
    return 0;
}
