/*
 * Tests the code page 932 text layer: character byte widths, encoding with counted '?'
 * substitutions, decoding that must match Qt's "windows-31j" decoder, file reads and writes with
 * CR LF line ends, and finding files that are UTF-8 or hold bytes no character uses. Each slot
 * stands alone and works in its own QTemporaryDir, which deletes what it made. Every data-driven
 * slot takes its rows from the matching _data slot, which QTest runs first for each row set.
 * readBytes and writeBytes move raw bytes, so the checks see exactly what the code under test
 * wrote or must read.
 */
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QTest>

#include "platform/text/Cp932.h"

using namespace text;

namespace {

// An unopenable file yields an empty array, so a missing file compares as empty content instead of
// failing inside the helper.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes unconverted, so a test can lay down any sequence, including ones that are not
// valid text in any encoding.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The text every code page 932 check starts from: NEC and IBM extensions, the full-width
// tilde that Windows maps to 0x8160, and half-width katakana.
const QString kSample = QString::fromUtf8("①㈱髙﨑～ｱｲｳ");
// The encoding that roundTrip expects for kSample, and the bytes that fileRoundTripWritesCrLf
// expects at the start of the file it writes.
const QByteArray kSampleBytes = QByteArray::fromHex("8740878afbfcfab18160b1b2b3");

} // namespace

// Each private slot is one QTest case; a slot named x_data supplies the rows that QTest feeds to x
// through QFETCH.
class TestCp932 : public QObject {
    Q_OBJECT
private slots:
    void converterExists();
    void byteWidth_data();
    void byteWidth();
    void surrogatePairIsOneCharacter();
    void roundTrip_data();
    void roundTrip();
    void fileRoundTripWritesCrLf();
    void readLineEnds_data();
    void readLineEnds();
    void readMissingFileFails();
    void unencodable_data();
    void unencodable();
    void refuseLeavesFileUntouched();
    void substituteWhenNotRefused();
    void danglingLeadByteIsNotLost();
    void decodesAsTheConverter_data();
    void decodesAsTheConverter();
    void controlCodesReadAsWritten();
    void twins_data();
    void twins();
    void brokenBytesAreMarkedAndCounted_data();
    void brokenBytesAreMarkedAndCounted();
    void otherTextIsFound_data();
    void otherTextIsFound();
};

// Requires cp932Available to report true wherever these tests run.
void TestCp932::converterExists()
{
    QVERIFY(cp932Available());
}

// ASCII and control characters take one byte, and so does each half-width katakana from U+FF61 to
// U+FF9F; U+FF60 and U+FFA0 pin both edges of that range at two bytes. Everything else takes two,
// a surrogate pair once and not per unit: "a𠮷ｱ漢" is 1 + 2 + 1 + 2 = 6.
void TestCp932::byteWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("ab 1~") << 5;
    QTest::newRow("control chars") << QStringLiteral("\t\r\n") << 3;
    QTest::newRow("half-width katakana") << QString::fromUtf8("ｱｲｳﾞﾟ") << 5;
    QTest::newRow("first half-width U+FF61") << QString(QChar(0xFF61)) << 1;
    QTest::newRow("last half-width U+FF9F") << QString(QChar(0xFF9F)) << 1;
    QTest::newRow("below half-width U+FF60") << QString(QChar(0xFF60)) << 2;
    QTest::newRow("above half-width U+FFA0") << QString(QChar(0xFFA0)) << 2;
    QTest::newRow("kanji and kana") << QString::fromUtf8("山田あア") << 8;
    QTest::newRow("full-width digits") << QString::fromUtf8("１２") << 4;
    QTest::newRow("latin-1 beyond ascii") << QString::fromUtf8("é") << 2;
    QTest::newRow("surrogate pair") << QString::fromUtf8("𠮷") << 2;
    QTest::newRow("mixed") << QString::fromUtf8("a𠮷ｱ漢") << 6;
    // A lone surrogate is not treated as half of anything; it counts two bytes like any other
    // non-single-byte unit.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD842)) << 2;
}

void TestCp932::byteWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    // Qualified with the namespace because, inside this member, the slot named byteWidth would
    // hide the free function.
    QCOMPARE(text::byteWidth(text), width);
}

// charByteWidth gives the byte width of the character that starts at a UTF-16 index and stores how
// many units it spans. In "a𠮷b" (four units), index 1 gives 2 bytes over 2 units, so the next
// character starts at 3; index 4, the size, gives 0 and 0.
void TestCp932::surrogatePairIsOneCharacter()
{
    const QString s = QString::fromUtf8("a𠮷b");
    // Starts at -1 so that a call which fails to set units shows up as a mismatch.
    qsizetype units = -1;
    QCOMPARE(charByteWidth(s, 0, &units), 1);
    QCOMPARE(units, 1);
    QCOMPARE(charByteWidth(s, 1, &units), 2);
    QCOMPARE(units, 2);
    QCOMPARE(charByteWidth(s, 3, &units), 1);
    QCOMPARE(units, 1);
    QCOMPARE(charByteWidth(s, 4, &units), 0);
    QCOMPARE(units, 0);
}

// Each row must encode with no substitution to exactly these bytes and decode back to the same
// text; the ASCII row shows that a backslash and a tilde stay single bytes.
void TestCp932::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("sample") << kSample << kSampleBytes;
    QTest::newRow("full-width tilde") << QString(QChar(0xFF5E)) << QByteArray::fromHex("8160");
    QTest::newRow("windows-only signs") << QString::fromUtf8("－￠￡￢∥＼")
                                        << QByteArray::fromHex("817c8191819281ca8161815f");
    QTest::newRow("ascii backslash and tilde") << QStringLiteral("\\~") << QByteArray("\\~");
    QTest::newRow("kanji") << QString::fromUtf8("住所録") << QByteArray::fromHex("8f5a8f8a985e");
}

void TestCp932::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const Encoded e = encodeCp932(text);
    QCOMPARE(e.substituted, 0);
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(e.bytes.toHex(), bytes.toHex());
    QCOMPARE(decodeCp932(e.bytes), text);
    QVERIFY(fitsCp932(text));
}

// With refusing on and nothing to substitute, every line, including the empty one and the last,
// ends with CR LF. splitLines adds no empty line after the final break, so reading back gives the
// same three lines.
void TestCp932::fileRoundTripWritesCrLf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("PMPath.txt"));
    const QStringList lines{kSample, QString(), QStringLiteral("abc")};

    const WriteResult w = writeCp932Lines(path, lines, true);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(w.substituted, 0);
    QCOMPARE(readBytes(path).toHex(), (kSampleBytes + "\r\n\r\nabc\r\n").toHex());

    const ReadResult r = readCp932File(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(splitLines(r.content), lines);
}

// splitLines ends a line at CR LF, at a lone LF and at a lone CR; LF then CR is two breaks, so an
// empty line falls between. A final break adds no empty line, yet a file holding only a break is
// one empty line, and an empty file has no lines.
void TestCp932::readLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QString yamada = QString::fromUtf8("山田");
    const QByteArray yamadaBytes = QByteArray::fromHex("8e529363");
    QTest::newRow("LF") << QByteArray(yamadaBytes + "\nb\n") << QStringList{yamada, "b"};
    QTest::newRow("CR") << QByteArray(yamadaBytes + "\rb") << QStringList{yamada, "b"};
    QTest::newRow("CR LF") << QByteArray(yamadaBytes + "\r\nb\r\n") << QStringList{yamada, "b"};
    QTest::newRow("mixed, empty lines kept") << QByteArray("a\r\n\r\nb\rc\nd")
                                             << QStringList{"a", "", "b", "c", "d"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("only a break") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestCp932::readLineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    writeBytes(path, bytes);
    const ReadResult r = readCp932File(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(splitLines(r.content), lines);
}

// A failed read must give ok false, a non-empty error and no content at all.
void TestCp932::readMissingFileFails()
{
    QTemporaryDir dir;
    const ReadResult r = readCp932File(dir.filePath(QStringLiteral("missing.txt")));
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(r.content.isEmpty());
    // A FIFO fails at once instead of waiting for a writer; so does a folder.
    const QString fifo = dir.filePath(QStringLiteral("x.csv"));
    // mkfifo is the POSIX call, so this case needs a POSIX system; a result of 0 means the FIFO
    // was made.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QVERIFY(!readCp932File(fifo).ok);
    // The temporary folder itself is passed as the path.
    QVERIFY(!readCp932File(dir.path()).ok);
}

void TestCp932::unencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("substituted");
    QTest::newRow("emoji") << QString::fromUtf8("a😀b") << QByteArray("a?b") << 1;
    QTest::newRow("kanji outside cp932") << QString::fromUtf8("𠮷野")
                                         << QByteArray("?\x96\xec") << 1;
    QTest::newRow("wave dash U+301C") << QString::fromUtf8("1〜2") << QByteArray("1?2") << 1;
    QTest::newRow("byte order mark") << (QChar(0xFEFF) + QStringLiteral("x")) << QByteArray("?x") << 1;
    QTest::newRow("lone surrogate") << QString(QChar(0xDC00)) << QByteArray("?") << 1;
    QTest::newRow("two in a row") << QString::fromUtf8("😀😀") << QByteArray("??") << 2;
}

void TestCp932::unencodable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, substituted);
    const Encoded e = encodeCp932(text);
    QCOMPARE(e.bytes.toHex(), bytes.toHex());
    QCOMPARE(e.substituted, substituted);
    // fitsCp932 must agree with the substitution count: any substitution means the text does not
    // fit.
    QVERIFY(!fitsCp932(text));
}

// With refusing on, one unencodable character fails the whole write. The count it would have
// substituted and an error are reported, the line "x" is not written either, and the earlier file
// stays byte for byte.
void TestCp932::refuseLeavesFileUntouched()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PMPath.txt"));
    writeBytes(path, "old\r\n");
    const WriteResult w = writeCp932Lines(path, {QString::fromUtf8("/home/𠮷田"), "x"}, true);
    QVERIFY(!w.ok);
    QCOMPARE(w.substituted, 1);
    QVERIFY(!w.error.isEmpty());
    QCOMPARE(readBytes(path), QByteArray("old\r\n"));
}

// With refusing off, the write succeeds and counts substitutions across all lines (2 here). The
// result is exactly the new bytes, so none of the longer old contents is left after them.
void TestCp932::substituteWhenNotRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    writeBytes(path, "old contents that are longer\r\n");
    const WriteResult w = writeCp932Lines(path, {QString::fromUtf8("x😀"), QString::fromUtf8("𠮷")}, false);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(w.substituted, 2);
    QCOMPARE(readBytes(path), QByteArray("x?\r\n?\r\n"));
}

void TestCp932::danglingLeadByteIsNotLost()
{
    // A lead byte with nothing after it decodes to U+FFFD instead of vanishing; the same lead byte
    // followed by its trail decodes to one character.
    QCOMPARE(decodeCp932(QByteArray("a\x82")), QStringLiteral("a") + QChar(QChar::ReplacementCharacter));
    QCOMPARE(decodeCp932(QByteArray("\x82\xa0")), QString::fromUtf8("あ"));
}

// However a text is decoded, it reads as the converter itself reads it, character for
// character, broken bytes included.
void TestCp932::decodesAsTheConverter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Lead bytes are 0x81–0x9F and 0xE0–0xFC; a byte in neither range stands alone.
    auto isLead = [](int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    // A code counts only if the Qt decoder gives exactly one character that is neither U+FFFD nor
    // U+001A, so codes the converter itself cannot map are left out.
    auto oneCharacter = [](const QByteArray& code) {
        const QString c = QStringDecoder("windows-31j").decode(code);
        return c.size() == 1 && c[0] != QChar::ReplacementCharacter && c[0] != QChar(0x1A);
    };
    QByteArray pairs, singles;
    int pairCount = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // The isLead test in the condition makes the inner loop run zero times for 0xA0–0xDF, so
        // only true lead bytes are paired with trails 0x40–0xFC.
        for (int trail = 0x40; isLead(lead) && trail <= 0xFC; ++trail) {
            const char two[2] = {char(lead), char(trail)};
            if (oneCharacter(QByteArray(two, 2))) {
                pairs += QByteArray(two, 2);
                ++pairCount;
            }
        }
    }
    // Single bytes from 0x20 up that are not lead bytes; bytes below 0x20 are not in this row.
    for (int b = 0x20; b < 256; ++b)
        if (!isLead(b) && oneCharacter(QByteArray(1, char(b))))
            singles += char(b);
    // Guards against a decoder that yields few characters, which would let the pair row pass while
    // proving little.
    QVERIFY(pairCount > 7000);
    QTest::newRow("every two-byte character") << pairs;
    QTest::newRow("every single-byte character") << singles;
    // Each broken case is followed by more text, so the comparison also covers how decoding
    // resumes after the bad byte: before a line end, before 0x20 (below any trail), at bytes in no
    // range, and on a pair with no character.
    QTest::newRow("a lead byte before a line end") << QByteArray("\x82\r\nabc\x82\xa0");
    QTest::newRow("a lead byte before a byte no trail can be") << QByteArray("x\x88\x20y");
    QTest::newRow("bytes no character uses") << QByteArray("\x80\xa0\xfd\xfe\xff\x82\xa0");
    QTest::newRow("a code no character has") << QByteArray("\x85\x40\x82\xa0");
}

void TestCp932::decodesAsTheConverter()
{
    QFETCH(QByteArray, bytes);
    // The whole strings are compared, so the number and place of each U+FFFD must match the
    // converter's too.
    QCOMPARE(decodeCp932(bytes), QStringDecoder("windows-31j").decode(bytes));
}

// Control codes stay themselves both ways, in a text of ASCII alone and beside Japanese.
void TestCp932::controlCodesReadAsWritten()
{
    const QString controls = QString::fromUtf8("\x1a\x1c\x7f");
    // The second text adds a two-byte character and a NUL, so the control codes and the zero are
    // checked beside Japanese as well as in ASCII alone.
    for (const QString& text : {controls, controls + QString::fromUtf8("あ") + QChar(0)}) {
        const Encoded e = encodeCp932(text);
        QCOMPARE(e.substituted, 0);
        // The three control codes must come out as the same single bytes, unchanged by the
        // encoder.
        QVERIFY(e.bytes.startsWith("\x1a\x1c\x7f"));
        QCOMPARE(decodeCp932(e.bytes), text);
    }
}

// Characters typed on Linux whose full-width twin code page 932 holds: a CSV file gets the twin,
// a path (PMPath.txt) is refused, as it must name the file exactly.
void TestCp932::twins_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("twin");
    QTest::newRow("wave dash") << QString(QChar(0x301C)) << QString(QChar(0xFF5E));
    QTest::newRow("minus sign") << QString(QChar(0x2212)) << QString(QChar(0xFF0D));
    QTest::newRow("double vertical line") << QString(QChar(0x2016)) << QString(QChar(0x2225));
    QTest::newRow("em dash") << QString(QChar(0x2014)) << QString(QChar(0x2015));
    QTest::newRow("cent") << QString(QChar(0x00A2)) << QString(QChar(0xFFE0));
    QTest::newRow("pound") << QString(QChar(0x00A3)) << QString(QChar(0xFFE1));
    QTest::newRow("not sign") << QString(QChar(0x00AC)) << QString(QChar(0xFFE2));
}

// held proves that the twin is one two-byte code with no substitution. With Twins::Write the
// character takes the twin's bytes uncounted and decodes as the twin, not as itself. The default
// mode gives '?' and counts 1. With refusing on, a path containing the character fails and the old
// file stays.
void TestCp932::twins()
{
    QFETCH(QString, character);
    QFETCH(QString, twin);
    const Encoded held = encodeCp932(twin);
    QCOMPARE(held.substituted, 0);
    QCOMPARE(held.bytes.size(), 2);

    const QString text = QStringLiteral("a") + character + QStringLiteral("b");
    const Encoded csv = encodeCp932(text, Twins::Write);
    QCOMPARE(csv.bytes.toHex(), (QByteArray("a") + held.bytes + QByteArray("b")).toHex());
    QCOMPARE(csv.substituted, 0);
    QCOMPARE(decodeCp932(csv.bytes), QStringLiteral("a") + twin + QStringLiteral("b"));

    const Encoded exact = encodeCp932(text);
    QCOMPARE(exact.bytes, QByteArray("a?b"));
    QCOMPARE(exact.substituted, 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PMPath.txt"));
    writeBytes(path, "old\r\n");
    const WriteResult w = writeCp932Lines(path, {QStringLiteral("/home/a") + character + QStringLiteral("/b.mdb")}, true);
    QVERIFY(!w.ok);
    QCOMPARE(readBytes(path), QByteArray("old\r\n"));
}

// decodeCp932Marked puts U+FFFD for each broken byte or code and counts them, while 0x1A stays
// itself and counts nothing. A stray lead before a comma marks only the lead, so the comma and the
// cell break survive. "\xfd\xfe\xff" gives three marks and a count of 3.
void TestCp932::brokenBytesAreMarkedAndCounted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("broken");
    const QChar bad = QChar::ReplacementCharacter;
    QTest::newRow("whole characters") << QByteArray("a\x82\xa0\x1a") << QString::fromUtf8("aあ\x1a") << 0;
    QTest::newRow("a code no character has") << QByteArray("\x85\x40,\x82\xa0") << (QString(bad) + QString::fromUtf8(",あ")) << 1;
    QTest::newRow("a lead before a comma keeps the comma") << QByteArray("x\x88,y") << (QStringLiteral("x") + bad + QStringLiteral(",y")) << 1;
    QTest::newRow("a lead at the end") << QByteArray("a\x82") << (QStringLiteral("a") + bad) << 1;
    QTest::newRow("bytes no character uses") << QByteArray("\xfd\xfe\xff") << QString(3, bad) << 3;
}

void TestCp932::brokenBytesAreMarkedAndCounted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, broken);
    // Starts at -1 so that an unset count fails the comparison.
    int counted = -1;
    QCOMPARE(decodeCp932Marked(bytes, &counted), text);
    QCOMPARE(counted, broken);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    writeBytes(path, bytes);
    const ReadResult r = readCp932File(path);
    QCOMPARE(r.content, text);
    // Reading a file must give the same text and broken count as decoding its bytes in memory.
    QCOMPARE(r.broken, broken);
}

// Bytes that are not code page 932 text at all are found, with the first line that shows it;
// every lead and trail byte pair is code page 932, also where no character has it.
void TestCp932::otherTextIsFound_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("notCp932");
    QTest::addColumn<int>("line");
    const int no = int(NotCp932::No), bom = int(NotCp932::Utf8ByteOrderMark), utf8 = int(NotCp932::Utf8),
              unreadable = int(NotCp932::Unreadable);
    auto isLead = [](int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    QByteArray everyPair, everySingle;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // Trail 0x7F is skipped; every other pair in the lead and trail ranges is added, including
        // ones with no character, and the whole run must still be judged No.
        for (int trail = 0x40; isLead(lead) && trail <= 0xFC; ++trail) {
            if (trail != 0x7F)
                everyPair += QByteArray({char(lead), char(trail)});
        }
    }
    for (int b = 0; b < 256; ++b) {
        if (isLead(b))
            continue;
        int broken = 0;
        decodeCp932Marked(QByteArray(1, char(b)), &broken);
        if (broken == 0)
            everySingle += char(b);
        else
            QTest::addRow("the byte %02x, of no character", b) << QByteArray("h\r\n1,a\r\n2,") + char(b) + "\r\n" << unreadable << 3;
    }
    QTest::newRow("ASCII alone") << QByteArray("no,name\r\n1,abc\r\n") << no << 0;
    QTest::newRow("every lead and trail byte pair") << everyPair << no << 0;
    QTest::newRow("every byte of a character") << everySingle << no << 0;
    // Several classes of character in one CSV, including pairs with no character, are still judged
    // No.
    QTest::newRow("every class of character") << QByteArray("h\r\n1,\xb1\xb2\xce\xde,\x8e\x52\x93\x63\x81\x40\x87\x40\xed\x40\xfa\x5c\xfb\xfc,\x85\x40\xf0\x40\r\n")
                                              << no << 0;
    QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xef\xbb\xbfno,name\r\n1,abc\r\n2,") + QString::fromUtf8("山田").toUtf8()
                                                  << bom << 1;
    QTest::newRow("UTF-8") << QByteArray("no,name\r\n1,abc\r\n2,") + QString::fromUtf8("山田　太郎,①").toUtf8() + "\r\n" << utf8 << 3;
    QTest::newRow("short UTF-8 that code page 932 reads") << QByteArray("h\n1,") + QString::fromUtf8("会社員").toUtf8() << utf8 << 2;
    QTest::newRow("UTF-8 of four bytes") << QByteArray("h\r\n1,") + QString::fromUtf8("𠮷").toUtf8() << utf8 << 2;
    QTest::newRow("a lead byte at the end of the file") << QByteArray("h\r\n1,\x82\xa0\r\n2,\x82") << unreadable << 3;
    QTest::newRow("a lead byte at the end of a line") << QByteArray("h\r\n1,\x88\r\n2,\x82\xa0\r\n") << unreadable << 2;
    QTest::newRow("a lead byte before a comma") << QByteArray("h\r\n1,\x88,x\r\n") << unreadable << 2;
    // DEL is outside the trail range, so a lead before it is broken.
    QTest::newRow("a lead byte before DEL") << QByteArray("h\r\n1,\x88\x7f\r\n") << unreadable << 2;
    QTest::newRow("lines end at CR LF, LF or CR") << QByteArray("h\r\n1\n2\r3\r\n\xff") << unreadable << 5;
    QTest::newRow("a line break in a quoted cell is a line") << QByteArray("h\r\n1,\"a\r\nb\",\xfd\r\n") << unreadable << 3;
    // Code page 932 text that would be UTF-8 but for one rule of UTF-8.
    QTest::newRow("an overlong form is not UTF-8") << QByteArray("h\r\n\xe0\x80\x81\x40") << no << 0;
    QTest::newRow("a surrogate is not UTF-8") << QByteArray("h\r\n\xed\xa0\x81\x40") << no << 0;
    QTest::newRow("past U+10FFFF is not UTF-8") << QByteArray("h\r\n\xf4\x90\x81\x81\x40") << no << 0;
}

// decodeCp932Checked must decode exactly as decodeCp932Marked, text and broken count alike.
// readCp932File still reports ok for a file that is not code page 932 and passes the finding on in
// check, so the caller decides what to do.
void TestCp932::otherTextIsFound()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, notCp932);
    QFETCH(int, line);
    int broken = -1;
    Cp932Check check;
    const QString text = decodeCp932Checked(bytes, &broken, &check);
    QCOMPARE(int(check.notCp932), notCp932);
    QCOMPARE(check.line, line);
    // The text reads as it always did.
    int markedBroken = -1;
    QCOMPARE(text, decodeCp932Marked(bytes, &markedBroken));
    QCOMPARE(broken, markedBroken);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    writeBytes(path, bytes);
    const ReadResult r = readCp932File(path);
    QVERIFY(r.ok);
    QCOMPARE(int(r.check.notCp932), notCp932);
    QCOMPARE(r.check.line, line);
}

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestCp932)
#include "tst_cp932.moc"
