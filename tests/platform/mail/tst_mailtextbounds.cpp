// What hostile header and body texts cost the reader's own text code: every construction that
// made it search to the end of the text from every mark is read in time linear in its length;
// encoded words are found as before; charset converters are kept within their bound.

#include "platform/mail/MailCore.h"
#include "platform/mail/reader/MailReaderInternal.h"
#include "platform/mail/MailText.h"

#include <QtTest>

#include <functional>
#include <random>
#include <thread>

namespace {

constexpr size_t kMegabyte = size_t(1) << 20;

std::string repeated(const std::string& unit, size_t bytes)
{
    std::string s;
    s.reserve(bytes + unit.size());
    while (s.size() < bytes)
        s += unit;
    return s;
}

// Encoded words of one charset name after another, none of them a charset: "=?x1?B?QQ==?=" …
std::string inventedCharsetWords(size_t bytes)
{
    std::string s;
    for (size_t n = 0; s.size() < bytes; ++n)
        s += "=?x" + std::to_string(n) + "?B?QQ==?= ";
    return s;
}

// The end of the encoded word at s[i] as its form says, found the plain way (tests hold the
// scanner to it): "=?" charset "?" B or Q "?" text "?=", the charset without specials, the text
// up to the first "?=" and without blanks.
size_t naiveWordEnd(const std::string& s, size_t i)
{
    constexpr size_t none = std::string::npos;
    if (s.compare(i, 2, "=?") != 0)
        return none;
    const size_t q1 = s.find('?', i + 2);
    if (q1 == none || q1 == i + 2 || q1 + 2 >= s.size() || s[q1 + 2] != '?' || !std::strchr("BbQq", s[q1 + 1]))
        return none;
    const size_t close = s.find("?=", q1 + 3);
    if (close == none || s.substr(i + 2, q1 - i - 2).find_first_of(" \t\"()<>,;") != none ||
        s.substr(q1 + 3, close - q1 - 3).find_first_of(" \t") != none)
        return none;
    return close + 2;
}

using Decoder = std::function<std::string(const std::string&)>;


std::string fromText(const std::string& raw)
{
    std::string name, address;
    mailcore::readFrom(raw, &name, &address);
    return name + "|" + address;
}

} // namespace

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Decoder)

class TestMailTextBounds : public QObject {
    Q_OBJECT
private slots:
    // Each took the old code seconds to minutes (it searched to the end from every mark); read
    // linearly they take milliseconds. The bound is generous for a loaded debug build.
    void hostileTextsReadInLinearTime_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<Decoder>("decode");
        const Decoder subject = [](const std::string& s) { return mailcore::decodeHeaderText(s); };
        const Decoder from = fromText;
        const Decoder parameter = [](const std::string& s) { return mailcore::headerParameter(s, "filename"); };
        const Decoder html = [](const std::string& s) { return mailcore::htmlToText(s); };
        const auto row = [](const char* name, std::string text, const Decoder& d) { QTest::newRow(name) << text << d; };

        row("Subject: unfinished words", repeated("=?a?B? ", kMegabyte), subject);
        row("Subject: unfinished words without blanks", repeated("=?a?B?x", kMegabyte), subject);
        row("Subject: unfinished words, one blank at the end", repeated("=?a?B?x", kMegabyte) + " ?=", subject);
        row("Subject: \"=?\" without end", repeated("=?", kMegabyte), subject);
        row("Subject: a charset name never ended", "=?" + std::string(kMegabyte, 'a'), subject);
        row("Subject: words of invented charsets", inventedCharsetWords(kMegabyte), subject);
        row("From: unfinished words", repeated("=?a?B? ", kMegabyte) + "<a@example.jp>", from);
        row("From: unfinished words without blanks", repeated("=?a?B?x", kMegabyte) + "<a@example.jp>", from);
        row("From: words of invented charsets", inventedCharsetWords(kMegabyte) + "<a@example.jp>", from);
        row("From: unclosed comment of words", "a@example.jp (" + repeated("=?a?Q?(", kMegabyte), from);
        row("file name of unfinished words", "attachment; filename=\"" + repeated("=?a?B? ", kMegabyte) + "\"", parameter);
        row("file name of many RFC 2231 sections",
            "attachment" + [] {
                std::string s;
                for (int n = 0; s.size() < kMegabyte; ++n)
                    s += "; filename*" + std::to_string(n % 10000) + "*=%41";
                return s;
            }(),
            parameter);
        row("HTML: 4 MB of \"&\"", std::string(4 * kMegabyte, '&'), html);
        row("HTML: entities never closed", repeated("&amp", 4 * kMegabyte), html);
        row("HTML: tags never closed", repeated("<p", 4 * kMegabyte), html);
        row("HTML: comments never closed", repeated("<!--", 4 * kMegabyte), html);
        row("HTML: scripts never ended", repeated("<script>", 4 * kMegabyte), html);
        row("HTML: table cells", repeated("<td>x</td>", 4 * kMegabyte), html);
    }
    void hostileTextsReadInLinearTime()
    {
        QFETCH(std::string, text);
        QFETCH(Decoder, decode);
        QElapsedTimer timer;
        timer.start();
        const std::string out = decode(text);
        const qint64 ms = timer.elapsed();
        // The quadratic forms took 4 to 160 s; a sanitized build runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
        constexpr qint64 kBoundMs = 5000;
#else
        constexpr qint64 kBoundMs = 1000;
#endif
        QVERIFY2(ms < kBoundMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QVERIFY(mailcore::isValidUtf8(out));
    }

    // Texts with no whole encoded word are kept as they are.
    void unfinishedWordsKeptAsText()
    {
        for (const std::string& s : {repeated("=?a?B? ", 100000), repeated("=?a?B?x", 100000), repeated("=?", 100000)})
            QCOMPARE(mailcore::decodeHeaderText(s), s);
        QCOMPARE(mailcore::htmlToText(std::string(100000, '&')), std::string(100000, '&'));
        QCOMPARE(mailcore::htmlToText("x &amp; &#x41;&#66;&lt;&bogus; & y"), std::string("x & AB<&bogus; & y"));
    }

    // Words found among unfinished ones and far marks, decoded as before.
    void wordsAmongUnfinishedOnes_data()
    {
        QTest::addColumn<std::string>("raw");
        QTest::addColumn<QString>("decoded");
        const std::string jisTest = QByteArray("\x1b$B\x25\x46\x25\x39\x25\x48\x1b(B").toBase64().toStdString();
        QTest::newRow("an unfinished word, then ISO-2022-JP")
            << "=?a?B?x =?ISO-2022-JP?B?" + jisTest + "?=" << QStringLiteral("=?a?B?x テスト");
        QTest::newRow("a word whose end lies past a blank, then Shift_JIS")
            << std::string("=?a?B?x y?= =?Shift_JIS?B?h0CHig==?=") << QStringLiteral("=?a?B?x y?= ①㈱");
        QTest::newRow("ISO-2022-JP split over two words and a folded line")
            << std::string("=?ISO-2022-JP?Q?=1B$B%?=\n =?ISO-2022-JP?Q?F=1B(B?=") << QStringLiteral("テ");
        QTest::newRow("EUC-JP after many marks")
            << repeated("=?a?B?x", 3000) + " =?EUC-JP?B?xvzL3A==?=" << QString::fromStdString(repeated("=?a?B?x", 3000) + " 日本");
    }
    void wordsAmongUnfinishedOnes()
    {
        QFETCH(std::string, raw);
        QFETCH(QString, decoded);
        QCOMPARE(QString::fromStdString(mailcore::decodeHeaderText(raw)), decoded);
    }

    // The scanner finds what the plain search finds, at every position of texts made of the
    // pieces of encoded words.
    void scannerFindsWhatThePlainSearchFinds()
    {
        const char* const pieces[] = {"=?", "?=", "?", "=", "B", "q", "a", " ", "\t", "<", "utf-8", "QQ=="};
        std::mt19937 rng(20261210);
        for (int round = 0; round < 3000; ++round) {
            std::string s;
            const int n = std::uniform_int_distribution<int>(1, 24)(rng);
            for (int k = 0; k < n; ++k)
                s += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(rng)];
            mailcore::EncodedWordScanner scanner(s);
            for (size_t i = 0; i < s.size(); ++i)
                QVERIFY2(scanner.endAt(i) == naiveWordEnd(s, i), s.c_str());
        }
    }

    // Names that name no charset open nothing and keep nothing; real ones are kept within the
    // bound, and the names of one charset share its converter. Run on a thread of its own, whose
    // converters are its own.
    void convertersBounded()
    {
        struct Seen {
            size_t invented = 0, koi8r = 0, japanese = 0, most = 0, all = 0;
            QStringList wrong;
        } seen;
        std::thread([&seen] {
            const auto expect = [&](const std::string& got, const QString& wanted) {
                if (QString::fromStdString(got) != wanted)
                    seen.wrong << QString::fromStdString(got);
            };
            expect(mailcore::decodeHeaderText(inventedCharsetWords(200000)).substr(0, 3), QStringLiteral("AAA"));
            seen.invented = mailcore::openConverterCount();
            for (const char* name : {"KOI8-R", "koi8r", "csKOI8R", "koi8-r"})
                expect(mailcore::toUtf8("\xf2\xd5\xd3\xd3\xcb\xc9\xca", name), QStringLiteral("Русский"));
            seen.koi8r = mailcore::openConverterCount();
            for (const char* name : {"SJIS", "Shift_JIS", "shift-jis", "MS_Kanji", "x-sjis", "CP932", "Windows-31J"})
                expect(mailcore::toUtf8("\x87\x40\x87\x8a\xfb\xfc", name), QStringLiteral("①㈱髙"));
            seen.japanese = mailcore::openConverterCount();
            const char* const real[] = {"ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7",
                                        "ISO-8859-8", "ISO-8859-9", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15",
                                        "ISO-8859-16", "KOI8-U", "CP1250", "CP1251", "CP1252", "CP1253", "CP1254", "CP1255",
                                        "CP1256", "CP1257", "CP1258", "CP437", "CP850", "CP852", "CP866", "MACINTOSH", "BIG5",
                                        "GBK", "GB18030", "EUC-KR", "TIS-620", "VISCII", "CP1125", "ARMSCII-8"};
            for (const char* name : real) {
                expect(mailcore::decodeHeaderText(std::string("=?") + name + "?Q?abc?="), QStringLiteral("abc"));
                seen.most = std::max(seen.most, mailcore::openConverterCount());
            }
            // Evicted ones open again when asked.
            expect(mailcore::toUtf8("\xf2\xd5\xd3\xd3\xcb\xc9\xca", "KOI8-R"), QStringLiteral("Русский"));
            seen.all = mailcore::openConverterCount();
        }).join();
        QVERIFY2(seen.wrong.isEmpty(), qPrintable(seen.wrong.join(u'|')));
        QCOMPARE(seen.invented, size_t(0));
        QCOMPARE(seen.koi8r, size_t(1));
        QCOMPARE(seen.japanese, size_t(2));  // code page 932
        QCOMPARE(seen.most, size_t(32));
        QCOMPARE(seen.all, size_t(32));
    }
};

QTEST_GUILESS_MAIN(TestMailTextBounds)
#include "tst_mailtextbounds.moc"
