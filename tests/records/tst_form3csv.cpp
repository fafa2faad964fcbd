// The record window's CSV commands: the export beside the book, and the import that reads the
// whole file first, asks, and replaces or adds in one go.

#include "RecordsFixture.h"
#include "platform/text/Cp932.h"
#include "platform/ui/ScriptedDialogs.h"
#include "records/Form3.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>

using fixture::scalar;
using fixture::shown;

// book, dir, dialogs, load and the case lifecycle calls used below come from fixture::WindowCase;
// dialogs answers each question, file dialog and progress from queues that the tests fill first.
class TestForm3Csv : public QObject, private fixture::WindowCase {
    Q_OBJECT
    QString csvPath() const { return dir->filePath(QStringLiteral("サンプル住所録.csv")); }
    // Counts the table in the book file through SQL, apart from what the window's cursor holds.
    int count() const { return scalar(book, QStringLiteral("SELECT count(*) FROM \"個人台帳\"")).toInt(); }
    // Every field of every record, in number order, Null kept apart from the empty text.
    QStringList rows() const
    {
        // Opens its own connection to the book, so the comparison sees what was stored and not the
        // window's view.
        const db::Database d = db::Database::open(book);
        // Ordered by number, so that comparisons of before and after do not depend on storage
        // order.
        db::Recordset rs = d.openRecordset(QStringLiteral("SELECT * FROM \"個人台帳\" ORDER BY \"会員NO\""), db::RecordsetType::Snapshot);
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (const QString& f : rs.fieldNames())
                row << f + "=" + (rs.value(f).isNull() ? QStringLiteral("<Null>") : rs.value(f).toString());
            out << row.join("|");
        }
        return out;
    }
    // Writes raw bytes where the export writes its file, so the import tests can feed any
    // encoding.
    void writeCsv(const QByteArray& bytes) const
    {
        QFile f(csvPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private slots:
    void initTestCase() { startCase(); }
    void cleanupTestCase() { endCase(); }
    // QTest runs init before and cleanup after each test, so every test starts from a fresh
    // folder.
    void init() { freshFolder(); }
    void cleanup() { dropFolder(); }

    // Answering No writes nothing; answering Yes writes the file. The screen must stay on the
    // record that was showing before the export.
    void exportAsksAndWritesBesideTheBook()
    {
        auto w = load();
        w->hScroll1()->setValue(5);
        QCOMPARE(w->cursor().position(), 5);
        // Queued answers are taken in order by the next questions asked.
        dialogs->queueAnswer(ui::Answer::No);
        w->Command9_Click(4);
        QVERIFY(!QFile::exists(csvPath()));
        dialogs->queueAnswer(ui::Answer::Yes);
        w->Command9_Click(4);
        QCOMPARE(dialogs->shown().last().text, QString("同一ファイル名でＣＳＶ形式ファイルを作成します　よろしいですか？"));
        QCOMPARE(dialogs->shown().last().title, QString("ＣＳＶファイル形式出力"));
        // The file ends with CR LF, so splitting leaves one empty element after the last record.
        const QStringList lines = text::readCp932File(csvPath()).content.split("\r\n");
        QCOMPARE(lines.size(), count() + 2);  // the header, the records, and nothing after the last line end
        QCOMPARE(w->cursor().position(), 5);  // the record on the screen stays
        QCOMPARE(w->cursor().record().value("会員NO").toInt(), shown(w.get(), "Text1_0").toInt());
    }

    // The export runs first, then every name is set to 'x'. Answering Yes replaces the book from
    // the export, so no 'x' remains, the count is unchanged and the window returns to its first
    // record.
    void importReplacesTheBookFromItsOwnExport()
    {
        auto w = load();
        const int before = count();
        dialogs->queueAnswer(ui::Answer::Yes);
        w->Command9_Click(4);
        fixture::exec(book, QStringLiteral("UPDATE \"個人台帳\" SET \"氏名\" = 'x'"));
        dialogs->queueFile(csvPath());
        dialogs->queueAnswer(ui::Answer::Yes);
        w->Command9_Click(6);
        QCOMPARE(dialogs->fileDialogs().last().title, QString("入力ＣＳＶデータパス問い合わせ"));
        // The question is the second-to-last message shown; the report of the count read is the
        // last.
        QCOMPARE(dialogs->shown().at(dialogs->shown().size() - 2).title, QString("ＣＳＶ形式ファイル読込"));
        QCOMPARE(dialogs->shown().last().text, QString("%1 件のデータを読み込みました。").arg(before));
        QCOMPARE(count(), before);
        QCOMPARE(scalar(book, QStringLiteral("SELECT count(*) FROM \"個人台帳\" WHERE \"氏名\" = 'x'")).toInt(), 0);
        QCOMPARE(w->cursor().position(), 0);
        QCOMPARE(w->cursor().count(), before);
        QCOMPARE(shown(w.get(), "Text1_0"), QString("00000001"));
    }

    void importWithNoAddsOnlyNewNumbers()
    {
        auto w = load();
        const int before = count();
        dialogs->queueAnswer(ui::Answer::Yes);
        w->Command9_Click(4);
        dialogs->queueFile(csvPath());
        dialogs->queueAnswer(ui::Answer::No);
        w->Command9_Click(6);
        QCOMPARE(count(), before);
        const QString report = dialogs->shown().last().text;
        QVERIFY(report.startsWith("0 件のデータを読み込みました。"));
        QVERIFY(report.contains(QString("読み込まなかった行：%1 件").arg(before)));
        QVERIFY(report.contains("2 行目：登録番号 1 は登録済みです"));
    }

    // A cancel of the export's progress leaves the file that was there as it was.
    void cancelledExportKeepsTheEarlierFile()
    {
        auto w = load();
        QFile earlier(csvPath());
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
        earlier.close();
        dialogs->queueAnswer(ui::Answer::Yes);
        // The queued cancel stops the export's progress partway; the progress maximum must equal
        // the record count.
        dialogs->queueProgressCancel(3);
        w->Command9_Click(4);
        QCOMPARE(dialogs->progresses().size(), 1);
        QCOMPARE(dialogs->progresses().first().maximum, count());
        QVERIFY(dialogs->progresses().first().cancelled);
        QCOMPARE(dialogs->shown().last().text, QString("ＣＳＶファイルの作成を取り消しました。"));
        QFile after(csvPath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("earlier\r\n"));
        // Hidden files and any name containing ".csv" are listed, so a temporary file left by the
        // export would fail the comparison.
        QCOMPARE(QDir(dir->path()).entryList({"*.csv*"}, QDir::Files | QDir::Hidden), QStringList{"サンプル住所録.csv"});
    }

    // A cancel of the import's progress rolls it back: the replaced records are all still there.
    void cancelledImportLeavesTheBookAsItWas()
    {
        auto w = load();
        dialogs->queueAnswer(ui::Answer::Yes);
        w->Command9_Click(4);
        fixture::exec(book, QStringLiteral("UPDATE \"個人台帳\" SET \"氏名\" = 'x'"));
        const int before = count();
        dialogs->queueFile(csvPath());
        dialogs->queueAnswer(ui::Answer::Yes);
        dialogs->queueProgressCancel(2);
        w->Command9_Click(6);
        QCOMPARE(dialogs->shown().last().text, QString("ＣＳＶファイルの読み込みを取り消しました。住所録は変更されていません。"));
        // The replacing import was cancelled, so the count and every 'x' name are as before.
        QCOMPARE(count(), before);
        QCOMPARE(scalar(book, QStringLiteral("SELECT count(*) FROM \"個人台帳\" WHERE \"氏名\" = 'x'")).toInt(), before);
        QCOMPARE(w->cursor().count(), before);
        // No transaction may be left open after the rollback.
        QCOMPARE(w->windowDb().transactionLevel(), 0);
    }

    // A file that is not in the code the import reads is refused whole, before the question and in
    // either answer, with the first line that shows it; a code page 932 file with every class of
    // character imports as it always did.
    void fileNotInShiftJisIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("line");  // 0: the file is read
        QTest::addColumn<QString>("reason");
        const QString header = QString::fromUtf8("登録番号,登録日,退会日,登録区分,フリガナ,氏名,性別\r\n");
        const QString taro = QString::fromUtf8("9001,,,,ﾔﾏﾀﾞ ﾀﾛｳ,山田　太郎,男\r\n");
        // Encoded through the library, so the header and first record are valid code page 932 in
        // every row that starts with them.
        const QByteArray cp932Start = text::encodeCp932(header + taro).bytes;
        const QString bom = QString::fromUtf8("UTF-8 の BOM（バイトオーダーマーク）で始まっています");
        const QString utf8 = QString::fromUtf8("UTF-8 の文字があります");
        const QString unreadable = QString::fromUtf8("シフトJISの文字にならないバイトがあります");
        const struct {
            const char* name;
            QByteArray bytes;
            int line;
            QString reason;
        } files[] = {
            {"UTF-8 with a byte order mark", "\xef\xbb\xbf" + (header + taro).toUtf8(), 1, bom},
            {"UTF-8", (header + taro).toUtf8(), 1, utf8},
            {"short UTF-8 that code page 932 reads",
             "no,name\r\n9001,,,,,abc\r\n9002,,,,,,,,,,,,,,,,," + QString::fromUtf8("会社員").toUtf8() + "\r\n", 3, utf8},
            {"a byte of no character", cp932Start + "9002,,,,,\xfd\r\n", 3, unreadable},
            {"a lead byte at the end of the file", cp932Start + "9002,,,,,\x82\xa0\x82", 3, unreadable},
            {"a lead byte at the end of a line", text::encodeCp932(header).bytes + "9001,,,,,\x88\r\n9002,,,,,b\r\n", 2, unreadable},
            // Half-width katakana, JIS X 0208, NEC special and NEC-selected IBM and IBM extension
            // characters, and a pair that code page 932 leaves without a character.
            {"every class of character", cp932Start + "9002,,,,,\x87\x40\xed\x40\xfa\x5c\xfb\xfc,\x8f\x97\r\n9003,,,,,\x85\x40\x8e\x52\r\n",
             0, QString()},
        };
        // Every file is tried once replacing and once adding, since the refusal comes before the
        // question either way.
        for (const auto& f : files) {
            QTest::addRow("%s, replacing", f.name) << f.bytes << true << f.line << f.reason;
            QTest::addRow("%s, adding", f.name) << f.bytes << false << f.line << f.reason;
        }
    }
    void fileNotInShiftJisIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, replace);
        QFETCH(int, line);
        QFETCH(QString, reason);
        auto w = load();
        const QStringList before = rows();
        const int shownBefore = w->cursor().count();
        writeCsv(bytes);
        dialogs->queueFile(csvPath());
        dialogs->queueAnswer(replace ? ui::Answer::Yes : ui::Answer::No);
        w->Command9_Click(6);
        if (line > 0) {
            // The queued answer is still pending, which shows the refusal came before any
            // question.
            QCOMPARE(dialogs->pendingAnswers(), 1);  // nothing was asked
            QCOMPARE(dialogs->shown().size(), 1);
            QCOMPARE(dialogs->shown().first().text,
                     "ＣＳＶファイルを読み込めません。\n" + csvPath()
                         + "\nこのファイルはシフトJIS（Shift_JIS）で書かれていません。シフトJISで保存したファイルを指定してください。\n"
                         + QStringLiteral("　%1 行目：").arg(line) + reason);
            QCOMPARE(dialogs->shown().first().icon, ui::Icon::Exclamation);
            QCOMPARE(rows(), before);
            QCOMPARE(w->cursor().count(), shownBefore);
            // Otherwise the leftover answer would stay queued for the next question.
            dialogs->question(QString());  // takes back the answer nothing asked for
            dialogs->clearRecord();
            return;
        }
        QCOMPARE(dialogs->pendingAnswers(), 0);
        QCOMPARE(dialogs->shown().last().text,
                 QString::fromUtf8("3 件のデータを読み込みました。\n\nシフトJISで読めない文字を含む項目：1 件（「\uFFFD」として読み込みました）"
                                   "\n　4 行目：氏名: シフトJISで読めない文字があります"));
        auto name = [&](int no) { return scalar(book, QStringLiteral("SELECT \"氏名\" FROM \"個人台帳\" WHERE \"会員NO\" = %1").arg(no)).toString(); };
        QCOMPARE(name(9001), QString::fromUtf8("山田　太郎"));
        QCOMPARE(scalar(book, QStringLiteral("SELECT \"フリガナ\" FROM \"個人台帳\" WHERE \"会員NO\" = 9001")).toString(), QString::fromUtf8("ﾔﾏﾀﾞ ﾀﾛｳ"));
        // The gender is stored as a code, not as the text in the file: the row with 男 gives "1".
        QCOMPARE(scalar(book, QStringLiteral("SELECT \"性別\" FROM \"個人台帳\" WHERE \"会員NO\" = 9001")).toString(), QString("1"));
        QCOMPARE(name(9002), QString::fromUtf8("①纊纊髙"));
        QCOMPARE(scalar(book, QStringLiteral("SELECT \"性別\" FROM \"個人台帳\" WHERE \"会員NO\" = 9002")).toString(), QString("2"));
        QCOMPARE(name(9003), QString(QChar(QChar::ReplacementCharacter)) + QString::fromUtf8("山"));
        // Replacing leaves the file's records alone; adding leaves every earlier record as it was.
        QStringList after = rows();
        QCOMPARE(after.size(), (replace ? 0 : before.size()) + 3);
        // Removes the three imported numbers, so what is left can be compared with the book before
        // the import.
        after.erase(std::remove_if(after.begin(), after.end(), [](const QString& r) { return r.contains(QRegularExpression("^会員NO=900[123]\\|")); }),
                    after.end());
        QCOMPARE(after, replace ? QStringList() : before);
        // The window's cursor holds every record left plus the three imported, so the window shows
        // the book after the import.
        QCOMPARE(w->cursor().count(), after.size() + 3);
    }

    void cancelOrAnUnreadableFileChangesNothing()
    {
        auto w = load();
        const int before = count();
        // An empty queued file stands for a cancelled file dialog: DialogCancelled is set and no
        // message appears.
        dialogs->queueFile(std::nullopt);
        w->Command9_Click(6);
        QVERIFY(Module1::DialogCancelled);
        QVERIFY(dialogs->shown().isEmpty());
        // A missing file shows one message with the reason and asks nothing.
        dialogs->queueFile(dir->filePath("missing.csv"));
        w->Command9_Click(6);
        QCOMPARE(dialogs->shown().size(), 1);  // the reason, and no question
        QVERIFY(dialogs->shown().first().text.startsWith("ＣＳＶファイルを読み込めません。"));
        QCOMPARE(count(), before);
    }
};

// Creates a full application object, which the record window needs, unlike the GUI-less main of
// the text tests.
QTEST_MAIN(TestForm3Csv)
#include "tst_form3csv.moc"
