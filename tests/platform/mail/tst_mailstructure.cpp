// The structure count that runs before GMime parses a message: for every kind of structure GMime
// knows (nesting, attached and digest messages, parameters in pieces, a multipart closed by its
// parent) it counts the parts and levels of the tree GMime builds, fed whole or in pieces of
// any size; it stops at the bounds; and reading a message of 200,000 parts takes no more memory
// than one of 20,000.

#include "platform/mail/reader/MailReaderInternal.h"

#include "MaildirMaker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

namespace {

using mailcore::MimeShape;

// Feeds the bytes to a MimeScanner in consecutive slices of at most piece bytes, so a delimiter or
// header cut between two slices must give the same count as when whole. For example, 10 bytes with
// a piece of 4 go as 4, 4 and 2.
MimeShape scanInPieces(const std::string& bytes, size_t piece)
{
    mailcore::MimeScanner scanner;
    // std::min keeps the last slice inside the string, so a piece larger than the message sends it
    // all in one feed. The loop stops at the first slice feed rejects.
    for (size_t at = 0; at < bytes.size(); at += piece)
        if (!scanner.feed(bytes.data() + at, std::min(piece, bytes.size() - at)))
            break;
    // finish() is reached whether the loop ran to the end or broke early, so a rejected feed still
    // yields its shape from here.
    return scanner.finish();
}

// The resident memory's peak in kB since the last reset (resetPeak), from /proc/self/status.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // A return of -1, here or when no VmHWM line exists, tells the caller the peak cannot be
    // measured.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line reads like "VmHWM:   1234 kB": after the six-character key and trimming, the first
    // space-separated word, 1234, is the kB value.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// On Linux, writing "5" to clear_refs sets the VmHWM peak back to the current resident size. True
// only when the file opens and the one byte is written.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

const std::string kTop = "From: a@example.jp\nSubject: s\nMIME-Version: 1.0\n";

} // namespace

class TestMailStructure : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a message with the parts and depth that both GMime's tree and the scanner
    // must report.
    void countsWhatGMimeBuilds_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("depth");
        const auto row = [](const char* name, const std::string& m, int parts, int depth) {
            QTest::newRow(name) << QByteArray::fromStdString(m) << parts << depth;
        };
        // Not a multipart, so 0 parts and depth 0; the "--b" line in the body counts for nothing.
        row("a plain text message", kTop + "Content-Type: text/plain\n\nhello\n--b\n", 0, 0);
        // The prologue and epilogue are not parts, and "--b" followed by a space and a tab still
        // delimits: 3 parts at depth 1.
        row("three parts, CR LF, blanks after a delimiter",
            kTop + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\nprologue\r\n--b\r\n\r\nx\r\n--b \t\r\n"
                   "Content-Type: text/html\r\n\r\ny\r\n--b\r\n\r\nz\r\n--b--\r\nepilogue\r\n",
            3, 1);
        // "--bb" and "--b x" have other text after the boundary and delimit nothing, which leaves
        // two parts.
        row("a line that only starts like the delimiter",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n--bb\n--b x\n--b\n\n--b--\n", 2, 1);
        // The outer multipart has 2 parts and the inner one 2 more (x, y), ended by "--b": 4 parts
        // at depth 2.
        row("nested, closed by the parent's delimiter",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/alternative; boundary=c\n\n"
                   "--c\n\nx\n--c\n\ny\n--b\n\nz\n--b--\n",
            4, 2);
        // After "--c--" the line "--c" lies in the inner epilogue. That leaves 2 outer parts plus
        // 1 inner part, 3 in all.
        row("the epilogue of an inner multipart",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=c\n\n"
                   "--c\n\nx\n--c--\n--c\nnot a part\n--b\n\nz\n--b--\n",
            3, 2);
        // The attached message is one part and its multipart two more: 3 parts over three levels
        // (outer multipart, message, inner multipart).
        row("an attached message with parts of its own",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n\n"
                   "Subject: inner\nContent-Type: multipart/mixed; boundary=c\n\n--c\n\nx\n--c\n\ny\n--c--\n--b--\n",
            3, 3);
        // A message/rfc822 in base64 is not parsed into, so it counts as 1 part at depth 1.
        row("an attached message in base64 stays one part",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n"
                   "Content-Transfer-Encoding: base64\n\nSubject: inner\nContent-Type: multipart/mixed; boundary=c\n\n"
                   "--c\n\nx\n--c--\n--b--\n",
            1, 1);
        // Both digest parts count as messages, the second even with the empty "Content-Type: ;;".
        // The first message holds 2 parts: 2 + 2 = 4, at depth 3.
        row("a digest's parts are messages by default",
            kTop + "Content-Type: multipart/digest; boundary=b\n\n--b\n\nSubject: inner\n"
                   "Content-Type: multipart/mixed; boundary=c\n\n--c\n\nx\n--c\n\ny\n--c--\n--b\nContent-Type: ;;\n\n"
                   "Subject: second\n\ntext\n--b--\n",
            4, 3);
        // Boundary c from the later header is used, so "--b" and x are prologue: 2 parts.
        row("the last Content-Type decides",
            kTop + "Content-Type: multipart/mixed; boundary=b\nContent-Type: multipart/mixed; boundary=c\n\n"
                   "--b\n\nx\n--c\n\ny\n--c\n\nz\n--c--\n",
            2, 1);
        // The RFC 2231 pieces boundary*0 and boundary*1, on folded lines, join into the boundary
        // "ab".
        row("a boundary in pieces, folded",
            kTop + "Content-Type: multipart/mixed;\n boundary*0=\"a\";\n\tboundary*1=\"b\"\n\n--ab\n\nx\n--ab\n\ny\n--ab--\n", 2, 1);
        row("a multipart without a boundary has no parts",
            kTop + "Content-Type: multipart/mixed\n\n--b\n\nx\n--b--\n", 0, 0);
        // The header line with a space in its name does not stop the next Content-Type from being
        // read: 1 outer part plus 2 inner parts, 3 in all.
        row("an invalid header line before the Content-Type",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\nbad name: y\n"
                   "Content-Type: multipart/mixed; boundary=c\n\n--c\n\n--c\n\n--b--\n",
            3, 2);
        row("a line of 20,000 bytes in a part",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n" + std::string(20000, 'x') + "\n--b\n\ny\n--b--\n", 2, 1);
        // The cut-off part still counts, but its unfinished header opens no level: 1 part at depth
        // 1.
        row("a message that ends inside a part's headers",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=c", 1, 1);
        // These two rows sit exactly at the part and depth bounds that stopsAtTheBounds tests.
        row("10,000 parts", maildirmaker::manyPartsMessage(10000, 3, true), 10000, 1);
        row("100 levels", maildirmaker::nestedMessage(100), 100, 100);
    }
    // GMime's own tree, from parsedMimeShape, is checked first. The scanner is then run whole
    // (size + 1), byte by byte, in pieces of 3, and in pieces of 4096.
    void countsWhatGMimeBuilds()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, parts);
        QFETCH(int, depth);
        const std::string bytes = message.toStdString();
        const MimeShape tree = mailcore::parsedMimeShape(bytes);
        QCOMPARE(int(tree.parts), parts);
        QCOMPARE(tree.depth, depth);
        for (size_t piece : {bytes.size() + 1, size_t(1), size_t(3), size_t(4096)}) {
            const MimeShape scan = scanInPieces(bytes, piece);
            QVERIFY(scan.withinBounds);
            QCOMPARE(int(scan.parts), parts);
            QCOMPARE(scan.depth, depth);
        }
    }

    void stopsAtTheBounds_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("within");
        const auto row = [](const char* name, const std::string& m, bool within) {
            QTest::newRow(name) << QByteArray::fromStdString(m) << within;
        };
        row("10,000 parts", maildirmaker::manyPartsMessage(10000), true);
        row("10,001 parts", maildirmaker::manyPartsMessage(10001), false);
        // Parts: 1 outer, 5,000 + 1 under c, and 4,999 under d, so 1 + 5,001 + 4,999 = 10,001 over
        // only three levels.
        row("10,001 parts over three levels",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=c\n\n"
                + [] {
                      std::string s;
                      for (int i = 0; i < 5000; ++i)
                          s += "--c\n\n";
                      s += "--c\nContent-Type: multipart/mixed; boundary=d\n\n";
                      for (int i = 0; i < 4999; ++i)
                          s += "--d\n\n";
                      return s;
                  }(),
            false);
        row("100 levels", maildirmaker::nestedMessage(100), true);
        // One level past the depth bound of 100; the 100,000-level row checks that a very deep
        // message is also refused.
        row("101 levels", maildirmaker::nestedMessage(101), false);
        row("100,000 levels", maildirmaker::nestedMessage(100000), false);
        // A chain of 102 message/rfc822 headers, each holding the next, so the depth exceeds 100
        // with no multipart at all.
        std::string messages = kTop + "Content-Type: message/rfc822\n\n";
        for (int i = 0; i < 101; ++i)
            messages += "Subject: level\nContent-Type: message/rfc822\n\n";
        row("101 attached messages, each in the one before", messages, false);
        // A part's header block longer than kMaxHeaderBlockBytes.
        row("a Content-Type of more than a megabyte in a part",
            kTop + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; x=\""
                + std::string(mailcore::kMaxHeaderBlockBytes + 10, 'x') + "\"; boundary=c\n\n--c\n\n--b--\n",
            false);
    }
    // The bound is checked whole and in pieces of 1000. The reader must then flag tooComplex
    // exactly when out of bounds, still give the subject, and give neither attachments nor a body.
    void stopsAtTheBounds()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, within);
        const std::string bytes = message.toStdString();
        QCOMPARE(mailcore::scanMimeShape(bytes.data(), bytes.size()).withinBounds, within);
        QCOMPARE(scanInPieces(bytes, 1000).withinBounds, within);
        // What the reader then gives: the whole message, or its headers with nothing else.
        const mailcore::MessageInfo info = mailcore::parseMessage(bytes);
        QCOMPARE(info.tooComplex, !within);
        QCOMPARE(info.subject.empty(), false);
        if (!within) {
            QVERIFY(info.attachments.empty());
            QVERIFY(info.bodyKind == mailcore::BodyKind::None);
        }
    }

    // A header GMime reads while parsing, of a size no real mail holds, is never handed to it:
    // its parsers take the square of the length (a Subject of 200 kB of unfinished encoded words
    // took it 2 s): the message is damaged, listed by its other headers, at any level. Headers
    // within the bounds are read as before.
    void overlongStructuredHeaders_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("damaged");
        // Appends unit with '#' replaced by a running number until at least bytes long, so ";
        // p#=v" yields "; p0=v; p1=v…" and no two parameter names repeat.
        const auto fill = [](const std::string& unit, size_t bytes, std::string s = {}) {
            for (int n = 0; s.size() < bytes; ++n)
                s += std::string(unit).replace(unit.find('#'), 1, std::to_string(n));
            return s;
        };
        const auto row = [](const char* name, const std::string& m, bool damaged) {
            QTest::newRow(name) << QByteArray::fromStdString(m) << damaged;
        };
        const std::string parts = "Content-Type: multipart/mixed; boundary=b\n\n--b\n";
        const std::string end = "\n\nx\n--b--\n";
        // 70 kB is damaged while 60 kB in the row after is not, so the header bound lies between
        // them.
        row("a Content-Type of 70 kB of parameters", kTop + "Content-Type: text/plain" + fill("; p#=v", 70000) + "\n\nx\n", true);
        row("the same folded over many lines", kTop + "Content-Type: text/plain" + fill(";\n p#=v", 70000) + "\n\nx\n", true);
        row("a Content-Type of 60 kB of parameters", kTop + "Content-Type: text/plain" + fill("; p#=v", 60000) + "\n\nx\n", false);
        row("in a part", kTop + parts + "Content-Type: text/plain" + fill("; p#=v", 70000) + end, true);
        row("a Content-Disposition in a part", kTop + parts + "Content-Disposition: attachment" + fill("; p#=v", 70000) + end, true);
        row("a To of 70 kB", kTop + "To: " + fill("a#@example.jp, ", 70000) + "\n\nx\n", true);
        row("a To of 70 kB in an attached message",
            kTop + parts + "Content-Type: message/rfc822\n\nSubject: inner\nTo: " + fill("a#@example.jp, ", 70000) + end, true);
        row("a Message-Id of 70 kB of unfinished encoded words", kTop + "Message-Id: " + fill("=?a#?B? ", 70000) + "\n\nx\n", true);
        row("a Content-Description of the same in a part",
            kTop + parts + "Content-Description: " + fill("=?a#?B? ", 70000) + "\nContent-Type: text/plain" + end, true);
        const auto fields = [](int n) {
            std::string s;
            for (int k = 0; k < n; ++k)
                s += "Cc: c@example.jp\n";
            return s;
        };
        // 101 Cc fields are damaged while 100 are not: the count of fields is bounded as well as
        // their size.
        row("101 Cc fields", kTop + fields(101) + "\nx\n", true);
        row("100 Cc fields", kTop + fields(100) + "\nx\n", false);
        row("an ordinary message",
            kTop + parts + "Content-Type: text/plain; charset=utf-8\n\nbody\n--b\nContent-Type: application/pdf; name=a.pdf\n"
                   "Content-Disposition: attachment; filename=a.pdf\n\nx\n--b--\n",
            false);
    }
    void overlongStructuredHeaders()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, damaged);
        const std::string bytes = message.toStdString();
        // Damaged or not, the message is never tooComplex or tooLarge and keeps its top Subject
        // and address. It loses its body exactly when damaged.
        const auto check = [&](const mailcore::MessageInfo& info) {
            QCOMPARE(info.damaged, damaged);
            QVERIFY(!info.tooComplex && !info.tooLarge);
            QCOMPARE(info.subject, std::string("s"));
            QCOMPARE(info.address, std::string("a@example.jp"));
            QCOMPARE(info.bodyKind == mailcore::BodyKind::None, damaged);
            if (damaged)
                QVERIFY(info.attachments.empty());
        };
        QElapsedTimer timer;
        timer.start();
        check(mailcore::parseMessage(bytes));
        // The time is bounded only for damaged rows, whose overlong headers must be skipped rather
        // than parsed.
        if (damaged)
            QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        // From files: one read whole, and one larger than a read (its headers answered first).
        QTemporaryDir dir;
        for (const std::string& file : {bytes, bytes + std::string(200000, 'z') + "\n"}) {
            // Each file is named by its size, so the two files of one row never share a path.
            const QString path = dir.filePath(QString::number(file.size()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.data(), qint64(file.size()));
            f.close();
            bool ok = false;
            // The file reader must give the same result as parsing in memory, and set ok.
            check(mailcore::parseMessageFile(QFile::encodeName(path).toStdString(), &ok));
            QVERIFY(ok);
        }
    }

    // Read from files, 200,000 parts take no more memory than 20,000 (before, they took 300 MB).
    void memoryDoesNotGrowWithTheParts()
    {
        // Skipped where clear_refs cannot be written or the status cannot be read.
        if (!resetPeak() || peakKb() < 0)
            QSKIP("the resident memory's peak cannot be reset here");
        QTemporaryDir dir;
        long growth[2] = {0, 0};
        const size_t counts[2] = {20000, 200000};
        for (int k = 0; k < 2; ++k) {
            const QString path = dir.filePath(QString::number(counts[k]));
            {
                const std::string bytes = maildirmaker::manyPartsMessage(counts[k], 0, true);
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(bytes.data(), qint64(bytes.size()));
            }
            QVERIFY(resetPeak());
            const long before = peakKb();
            bool ok = false;
            const mailcore::MessageInfo info = mailcore::parseMessageFile(QFile::encodeName(path).toStdString(), &ok);
            // The growth is the peak during parseMessageFile minus the resident size just after
            // the reset.
            growth[k] = peakKb() - before;
            QVERIFY(ok);
            // Both counts exceed 10,000 parts, so both messages stop at the bound and give only
            // their headers.
            QVERIFY(info.tooComplex);
            QCOMPARE(info.subject, std::string("parts"));
        }
        // Ten times the parts may cost at most 2048 kB more than 20,000 parts, and under 16 MB in
        // all.
        QVERIFY2(growth[1] <= growth[0] + 2048, qPrintable(QStringLiteral("%1 kB, %2 kB").arg(growth[0]).arg(growth[1])));
        QVERIFY2(growth[1] < 16 * 1024, qPrintable(QString::number(growth[1])));
    }
};

QTEST_GUILESS_MAIN(TestMailStructure)
#include "tst_mailstructure.moc"
