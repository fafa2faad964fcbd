#include "DbTestHelpers.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace db;
using dbtest::errorOf;

namespace {

// A small book: a person table with a unique number, a category table, a sorted view over both.
const char* kFixture = R"(
CREATE TABLE "people"("_id" INTEGER PRIMARY KEY AUTOINCREMENT, "会員NO" INTEGER, "氏名" VARCHAR(255), "フリガナ" VARCHAR(255), "区分" INTEGER,
                      "生年月日" DATE, "拒否" BOOLEAN, "数値1" DOUBLE);
CREATE UNIQUE INDEX "people_no" ON "people"("会員NO");
CREATE TABLE "cats"("コード" INTEGER PRIMARY KEY, "名称" VARCHAR(50));
CREATE TABLE "_query_base"(query TEXT PRIMARY KEY, base TEXT NOT NULL);
CREATE VIEW "Q_kana" AS SELECT p.rowid AS _rowid, p.*, c."名称" FROM "people" p
  LEFT JOIN "cats" c ON c."コード" = p."区分" ORDER BY p."フリガナ", p."会員NO";
INSERT INTO "_query_base" VALUES ('Q_kana', 'people');
INSERT INTO "cats" VALUES (2, '取引先'), (1, '友人');
INSERT INTO "people"("会員NO", "氏名", "フリガナ", "区分", "生年月日", "拒否", "数値1") VALUES (3, '佐藤花子', 'ｻﾄｳ', 1, '1980-02-29', 1, 1.5);
INSERT INTO "people"("会員NO", "氏名", "フリガナ", "区分", "生年月日", "拒否", "数値1") VALUES (1, '山田太郎', 'ﾔﾏﾀﾞ', 2, NULL, 0, NULL);
INSERT INTO "people"("会員NO", "氏名", "フリガナ", "区分", "生年月日", "拒否", "数値1") VALUES (2, '', 'ｱｵｷ', 9, '1975-12-31', NULL, 2);
)";

QString makeFixture(const QTemporaryDir& dir, const QString& name = QStringLiteral("book.mdb"))
{
    const QString path = dir.filePath(name);
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &h);
    char* msg = nullptr;
    const int rc = sqlite3_exec(h, kFixture, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK)
        qFatal("fixture: %s", msg);
    sqlite3_close(h);
    return path;
}

QStringList names(Recordset& rs)
{
    QStringList out;
    if (rs.recordCount() == 0)
        return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.text(QStringLiteral("氏名"));
    return out;
}

// A stored value as plain SQLite reads it: its type and its bytes (a real's bits, so that -0.0 is
// not 0.0; a text's bytes as stored, well formed or not).
struct Stored {
    int type = SQLITE_NULL;
    QByteArray bytes;
    bool operator==(const Stored&) const = default;
};

Stored storedAt(sqlite3_stmt* s, int i)
{
    Stored v{sqlite3_column_type(s, i), {}};
    if (v.type == SQLITE_INTEGER) {
        const sqlite3_int64 n = sqlite3_column_int64(s, i);
        v.bytes = QByteArray(reinterpret_cast<const char*>(&n), sizeof n);
    } else if (v.type == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(s, i);
        v.bytes = QByteArray(reinterpret_cast<const char*>(&d), sizeof d);
    } else if (v.type != SQLITE_NULL) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
        v.bytes = QByteArray(p ? p : "", sqlite3_column_bytes(s, i));
    }
    return v;
}

// Every row of a query, value by value, read on a connection.
QList<QList<Stored>> storedRows(sqlite3* h, const QByteArray& sql)
{
    QList<QList<Stored>> rows;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql.constData(), sqlite3_errmsg(h));
    while (sqlite3_step(s) == SQLITE_ROW) {
        QList<Stored> row;
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            row << storedAt(s, i);
        rows << row;
    }
    sqlite3_finalize(s);
    return rows;
}

// The value a recordset hands over for a stored one, by its stored type alone.
bool sameValue(const QVariant& got, const Stored& stored)
{
    switch (stored.type) {
    case SQLITE_NULL:
        return !got.isValid();
    case SQLITE_INTEGER:
        return got.typeId() == QMetaType::LongLong && QByteArray(static_cast<const char*>(got.constData()), 8) == stored.bytes;
    case SQLITE_FLOAT:
        return got.typeId() == QMetaType::Double && QByteArray(static_cast<const char*>(got.constData()), 8) == stored.bytes;
    case SQLITE_BLOB:
        return got.typeId() == QMetaType::QByteArray && got.toByteArray() == stored.bytes;
    default:
        return got.typeId() == QMetaType::QString && got.toString() == QString::fromUtf8(stored.bytes);
    }
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path;

private slots:
    void init()
    {
        QFile::remove(dir.filePath("book.mdb"));
        path = makeFixture(dir);
    }

    void openRefusesWhatIsNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("error");
        QByteArray jet(4096, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("jet file") << jet << err::NotADatabase;
        QTest::newRow("text file") << QByteArray("会員NO,氏名\r\n1,山田\r\n") << err::NotADatabase;
        QTest::newRow("zero length") << QByteArray() << err::NotADatabase;
        QTest::newRow("header only") << QByteArray("SQLite format 3\0", 16) << err::NotADatabase;
    }
    void openRefusesWhatIsNotADatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, error);
        const QString p = dir.filePath("bad.mdb");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QCOMPARE(errorOf([&] { Database::open(p); }), error);
        QCOMPARE(QFile(p).size(), qint64(content.size()));  // untouched
    }

    void openRefusesTruncatedDatabase()
    {
        QFile src(path);
        QVERIFY(src.open(QIODevice::ReadOnly));
        const QByteArray all = src.readAll();
        const QString p = dir.filePath("cut.mdb");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(all.left(all.size() / 2));
        f.close();
        QCOMPARE(errorOf([&] { Database::open(p); }), err::NotADatabase);
    }

    void openMissingPathCreatesNothing()
    {
        const QString p = dir.filePath("nothing.mdb");
        QCOMPARE(errorOf([&] { Database::open(p); }), err::FileNotFound);
        QVERIFY(!QFile::exists(p));
    }

    // Only regular files are opened: a FIFO named like a book fails at once instead of waiting
    // for a writer for ever; a socket fails the same way.
    void openRefusesSpecialFilesAtOnce_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("read/write") << int(OpenMode::ReadWrite);
        QTest::newRow("read-only") << int(OpenMode::ReadOnly);
    }
    void openRefusesSpecialFilesAtOnce()
    {
        QFETCH(int, mode);
        const QString fifo = dir.filePath("fifo.mdb");
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        QCOMPARE(errorOf([&] { Database::open(fifo, OpenMode(mode)); }), err::NotADatabase);
        QFile::remove(fifo);

        const QString socketPath = dir.filePath("sock.mdb");
        QFile::remove(socketPath);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(socketPath);
        if (size_t(encoded.size()) >= sizeof addr.sun_path)
            QSKIP("temporary path too long for a socket");
        std::memcpy(addr.sun_path, encoded.constData(), size_t(encoded.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        QCOMPARE(errorOf([&] { Database::open(socketPath, OpenMode(mode)); }), err::NotADatabase);
        ::close(fd);
        QFile::remove(socketPath);
    }

    // A book that may not be read is reported as such, not as a missing file.
    void unreadableBookIsAPermissionError()
    {
        QVERIFY(describe(err::NoPermission).contains(QStringLiteral("権限")));
        if (::geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        const QString p = dir.filePath("locked.mdb");
        QVERIFY(QFile::copy(path, p));
        QVERIFY(QFile::setPermissions(p, QFileDevice::WriteOwner));
        QCOMPARE(errorOf([&] { Database::open(p); }), err::NoPermission);
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A write cut off in a book that cannot be written where it lies (a read-only folder or
    // file) leaves a journal that cannot be played back there: the open says that the book needs
    // a folder it can write to, never that it is damaged, and touches neither file. Where it can
    // be written, the open rolls the write back. The open runs in a child process as a user the
    // permissions bind (nobody, when the test runs as the superuser).
    void hotJournalThatCannotBePlayedBack_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("error");  // 0: opened
        QTest::newRow("read-only folder") << "folder" << err::NeedsWritableFolder;
        QTest::newRow("read-only book") << "book" << err::NeedsWritableFolder;
        QTest::newRow("writable: rolled back") << "writable" << 0;
    }
    void hotJournalThatCannotBePlayedBack()
    {
        QFETCH(QString, place);
        QFETCH(int, error);
        QVERIFY(!describe(err::NeedsWritableFolder).contains(QStringLiteral("壊れ")));
        const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
        const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QString folder = dir.filePath(QStringLiteral("棚-") + place);
        QVERIFY(QDir().mkpath(folder));
        const QString book = folder + QStringLiteral("/途中.mdb");
        const QByteArray file = QFile::encodeName(book);
        {
            sqlite3* h = nullptr;
            QCOMPARE(sqlite3_open(file.constData(), &h), SQLITE_OK);
            QCOMPARE(sqlite3_exec(h, "CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                     "WHERE i < 3000) INSERT INTO t SELECT printf('%.500c', 'a') FROM n",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(h);
        }
        // A writer killed in the middle of a long write, with pages of it in the book.
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            sqlite3* h = nullptr;
            char ok = sqlite3_open(file.constData(), &h) == SQLITE_OK
                      && sqlite3_exec(h, "PRAGMA cache_size = 2; BEGIN IMMEDIATE; UPDATE t SET x = 'b'", nullptr, nullptr, nullptr) == SQLITE_OK;
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        char ok = 0;
        QVERIFY(::read(ready[0], &ok, 1) == 1 && ok);
        ::close(ready[0]);
        ::close(ready[1]);
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        const QString journal = book + QStringLiteral("-journal");
        QVERIFY(QFileInfo(journal).size() > 0);
        for (const QString& p : {folder, book, journal})
            QVERIFY(::chown(QFile::encodeName(p).constData(), user, group) == 0);
        if (place == "folder")
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        if (place == "book")
            QVERIFY(::chmod(file.constData(), 0444) == 0);
        const auto bytes = [](const QString& p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray bookBefore = bytes(book);
        const QByteArray journalBefore = bytes(journal);

        int told[2];
        QVERIFY(::pipe(told) == 0);
        const pid_t opener = ::fork();
        QVERIFY(opener >= 0);
        if (opener == 0) {
            int number = -1;
            if (::setgid(group) == 0 && ::setuid(user) == 0) {
                try {
                    Database::open(book);
                    number = 0;
                } catch (const Error& e) {
                    number = e.number();
                }
            }
            (void)!::write(told[1], &number, sizeof number);
            ::_exit(0);
        }
        int number = -2;
        QVERIFY(::read(told[0], &number, sizeof number) == sizeof number);
        ::close(told[0]);
        ::close(told[1]);
        ::waitpid(opener, nullptr, 0);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(number, error);
        if (error) {
            QCOMPARE(bytes(book), bookBefore);
            QCOMPARE(bytes(journal), journalBefore);
        } else {
            QVERIFY(!QFileInfo(journal).exists() || QFileInfo(journal).size() == 0);
            QCOMPARE(Database::open(book).scalar("SELECT count(*) FROM t WHERE x = 'b'").toInt(), 0);
        }
    }

    void readOnlyRefusesWrites()
    {
        Database d = Database::open(path, OpenMode::ReadOnly);
        Recordset rs = d.openRecordset("people");
        QVERIFY(!rs.updatable());
        QCOMPARE(errorOf([&] { rs.edit(); }), err::ReadOnly);
        QCOMPARE(errorOf([&] { d.execute("DELETE FROM people"); }), err::ReadOnly);
    }

    void unknownObjectsAndFields()
    {
        Database d = Database::open(path);
        QCOMPARE(errorOf([&] { d.openRecordset("no such table"); }), err::ObjectNotFound);
        Recordset rs = d.openRecordset("Q_kana");
        QCOMPARE(errorOf([&] { rs.value("住所"); }), err::ItemNotFound);
        QCOMPARE(errorOf([&] { rs.findFirst(eq("住所", 1)); }), err::ItemNotFound);
        QVERIFY(!rs.fieldNames().contains("_rowid"));
        QCOMPARE(errorOf([&] { rs.value("_rowid"); }), err::ItemNotFound);
    }

    void valuesKeepNullApartFromEmptyText()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        // ｱｵｷ first: empty name, category 9 has no row, Null flag.
        QVERIFY(!rs.isNull("氏名"));
        QCOMPARE(rs.value("氏名").toString(), QString());
        QVERIFY(rs.isNull("名称"));
        QVERIFY(rs.isNull("拒否"));
        QCOMPARE(rs.value("生年月日").toDate(), QDate(1975, 12, 31));
        rs.moveNext();
        QCOMPARE(rs.value("拒否").typeId(), QMetaType::Bool);
        QCOMPARE(rs.value("拒否").toBool(), true);
        QCOMPARE(rs.value("数値1").toDouble(), 1.5);
        QCOMPARE(rs.value("名称").toString(), QString("友人"));

        // Writing Null and the empty text reads both back as written.
        rs.edit();
        rs.setValue("氏名", QVariant());
        rs.setValue("フリガナ", QString(""));
        rs.update();
        Recordset again = d.openRecordset("SELECT * FROM people WHERE \"会員NO\" = 3", RecordsetType::Snapshot);
        QVERIFY(again.isNull("氏名"));
        QVERIFY(!again.isNull("フリガナ"));
        QCOMPARE(again.text("フリガナ"), QString());
    }

    // Texts come back exactly as they were stored, byte-order marks included.
    void textsReadBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        const QChar bom(0xFEFF);
        QTest::newRow("leading mark") << QString(bom) + QStringLiteral("山田");
        QTest::newRow("the mark alone") << QString(bom);
        QTest::newRow("two leading marks") << QString(bom) + bom + QStringLiteral("x");
        QTest::newRow("a mark inside") << QStringLiteral("山") + bom + QStringLiteral("田");
        QTest::newRow("a mark after a surrogate pair") << QStringLiteral("𠮷") + bom;
    }
    void textsReadBackExactly()
    {
        QFETCH(QString, text);
        Database d = Database::open(path);
        {
            Recordset rs = d.openRecordset("Q_kana");
            rs.edit();
            rs.setValue("氏名", text);
            rs.update();
            QCOMPARE(rs.text("氏名"), text);
        }
        Recordset dynaset = d.openRecordset("Q_kana");
        QCOMPARE(dynaset.text("氏名"), text);
        QCOMPARE(dynaset.readColumns({"氏名"}, 0, 1).value(0).value(0).toString(), text);
        Recordset snapshot = d.openRecordset("SELECT * FROM people WHERE \"会員NO\" = 2", RecordsetType::Snapshot);
        QCOMPARE(snapshot.text("氏名"), text);
        QCOMPARE(d.scalar("SELECT \"氏名\" FROM people WHERE \"会員NO\" = 2").toString(), text);
        QCOMPARE(d.scalar("SELECT \"会員NO\" FROM people WHERE \"氏名\" = ?", {text}).toInt(), 2);
    }

    void viewOrderAndCounts()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(names(rs), (QStringList{"", "佐藤花子", "山田太郎"}));
        Recordset cats = d.openRecordset("cats", RecordsetType::Table);
        QCOMPARE(cats.value("コード").toInt(), 1);  // key order, not insertion order
    }

    void dynasetAddsAtItsEndAndReadsLive()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        rs.moveLast();
        rs.addNew();
        rs.setValue("会員NO", 4);
        rs.setValue("氏名", "阿部一郎");
        rs.setValue("フリガナ", "ｱｱ");  // sorts first, but a dynaset keeps it at its end
        rs.setValue("生年月日", "2001/04/01");
        rs.update();
        QCOMPARE(rs.recordCount(), 4);
        QCOMPARE(names(rs), (QStringList{"", "佐藤花子", "山田太郎", "阿部一郎"}));
        rs.setBookmark(rs.lastModified());
        QCOMPARE(rs.value("生年月日").toDate(), QDate(2001, 4, 1));

        // A change made through another connection is seen at the next read.
        Database other = Database::open(path);
        other.execute("UPDATE people SET \"氏名\" = ? WHERE \"会員NO\" = ?", {"佐藤春子", 3});
        rs.moveFirst();
        rs.moveNext();
        QCOMPARE(rs.text("氏名"), QString("佐藤春子"));

        // Reopened, the new row takes its place in the order.
        Recordset again = d.openRecordset("Q_kana");
        QCOMPARE(names(again).first(), QString("阿部一郎"));
    }

    void tableAddsInKeyOrder()
    {
        Database d = Database::open(path);
        Recordset cats = d.openRecordset("cats", RecordsetType::Table);
        cats.addNew();
        cats.setValue("コード", 0);
        cats.setValue("名称", "家族");
        cats.update();
        cats.moveFirst();
        QCOMPARE(cats.text("名称"), QString("家族"));
        QCOMPARE(cats.recordCount(), 3);
    }

    void snapshotDoesNotSeeLaterWrites()
    {
        Database d = Database::open(path);
        Recordset snap = d.openRecordset("Q_kana", RecordsetType::Snapshot);
        QVERIFY(!snap.updatable());
        d.execute("UPDATE people SET \"氏名\" = 'x'");
        d.execute("INSERT INTO people(\"会員NO\") VALUES (50)");
        d.execute("DELETE FROM people WHERE \"会員NO\" = 1");
        QCOMPARE(snap.recordCount(), 3);
        QCOMPARE(names(snap), (QStringList{"", "佐藤花子", "山田太郎"}));
        QCOMPARE(errorOf([&] { snap.edit(); }), err::ReadOnly);
    }

    void duplicateNumberGives3022AndKeepsTheBook()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        rs.addNew();
        rs.setValue("会員NO", 1);
        QCOMPARE(errorOf([&] { rs.update(); }), err::DuplicateKey);
        QCOMPARE(rs.editMode(), EditMode::Add);
        rs.cancelUpdate();
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(d.openRecordset("people", RecordsetType::Snapshot).recordCount(), 3);

        rs.moveFirst();
        rs.edit();
        rs.setValue("会員NO", 3);
        QCOMPARE(errorOf([&] { rs.update(); }), err::DuplicateKey);
    }

    void writesNeedEditAndConvertTypes()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        QCOMPARE(errorOf([&] { rs.setValue("氏名", "x"); }), err::NotInEditMode);
        QCOMPARE(errorOf([&] { rs.update(); }), err::NotInEditMode);
        rs.edit();
        QCOMPARE(errorOf([&] { rs.setValue("名称", "x"); }), err::FieldNotUpdatable);
        QCOMPARE(errorOf([&] { rs.setValue("生年月日", "2023/02/30"); }), err::TypeMismatch);
        QCOMPARE(errorOf([&] { rs.setValue("数値1", "abc"); }), err::TypeMismatch);
        rs.setValue("数値1", "12.25");
        rs.setValue("拒否", true);
        QCOMPARE(rs.value("数値1").toDouble(), 12.25);  // pending value reads back
        rs.update();
        QCOMPARE(rs.value("数値1").toDouble(), 12.25);
        QCOMPARE(rs.value("拒否").toBool(), true);
        // Moving away abandons an edit that was not updated.
        rs.edit();
        rs.setValue("氏名", "捨てる");
        rs.moveNext();
        rs.movePrevious();
        QCOMPARE(rs.text("氏名"), QString());
    }

    void movesAndBoundaries()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        QVERIFY(!rs.bof() && !rs.eof());
        QCOMPARE(rs.absolutePosition(), 0);
        rs.movePrevious();
        QVERIFY(rs.bof());
        QCOMPARE(errorOf([&] { rs.movePrevious(); }), err::NoCurrentRecord);
        QCOMPARE(errorOf([&] { rs.value("氏名"); }), err::NoCurrentRecord);
        rs.moveNext();
        rs.move(2);
        QCOMPARE(rs.absolutePosition(), 2);
        rs.move(5);
        QVERIFY(rs.eof());
        QCOMPARE(errorOf([&] { rs.moveNext(); }), err::NoCurrentRecord);
        rs.movePrevious();
        QCOMPARE(rs.text("氏名"), QString("山田太郎"));
        rs.setAbsolutePosition(1);
        QCOMPARE(rs.text("氏名"), QString("佐藤花子"));

        Recordset empty = d.openRecordset("SELECT * FROM Q_kana WHERE \"会員NO\" > 100");
        QVERIFY(empty.bof() && empty.eof());
        QCOMPARE(empty.recordCount(), 0);
        QCOMPARE(errorOf([&] { empty.moveFirst(); }), err::NoCurrentRecord);
    }

    void bookmarksSurviveScansAndDeletes()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        rs.moveNext();
        const Bookmark b = rs.bookmark();
        names(rs);  // a full scan
        rs.setBookmark(b);
        QCOMPARE(rs.text("氏名"), QString("佐藤花子"));
        rs.moveFirst();
        rs.deleteRecord();
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(errorOf([&] { rs.value("氏名"); }), err::RecordDeleted);
        rs.moveNext();
        QCOMPARE(rs.text("氏名"), QString("佐藤花子"));
        rs.setBookmark(b);
        QCOMPARE(rs.text("氏名"), QString("佐藤花子"));
        QCOMPARE(errorOf([&] { rs.setBookmark(Bookmark{999, true}); }), err::InvalidBookmark);

        // Deleting row after row to the end, as a window empties a table.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rs.deleteRecord();
        QCOMPARE(rs.recordCount(), 0);
        QVERIFY(rs.bof() && rs.eof());
    }

    void rowDeletedElsewhereIsSkipped()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        Database::open(path).execute("DELETE FROM people WHERE \"会員NO\" = 3");
        QCOMPARE(rs.recordCount(), 3);  // as counted when it was opened
        QCOMPARE(names(rs), (QStringList{"", "山田太郎"}));
    }

    void findsAndFiltersBindTheirValues()
    {
        Database d = Database::open(path);
        d.execute("INSERT INTO people(\"会員NO\", \"氏名\", \"区分\") VALUES (7, ?, 1)", {"O'Brien\" OR 1=1 --"});
        Recordset rs = d.openRecordset("Q_kana");
        QVERIFY(rs.findFirst(eq("氏名", "O'Brien\" OR 1=1 --")));
        QCOMPARE(rs.value("会員NO").toInt(), 7);
        QVERIFY(!rs.findFirst(eq("氏名", "' OR '1'='1")));
        QVERIFY(rs.noMatch());
        QCOMPARE(rs.value("会員NO").toInt(), 7);  // position kept

        QVERIFY(rs.findFirst(eq("区分", 1)));
        const int first = rs.value("会員NO").toInt();
        QVERIFY(rs.findNext(eq("区分", "1")));  // a numeric text matches a number
        QVERIFY(rs.value("会員NO").toInt() != first);
        QVERIFY(!rs.findNext(eq("区分", 1)));

        rs.setFilter(eq("区分", 1));
        Recordset f = rs.openRecordset();
        QCOMPARE(f.recordCount(), 2);
        QCOMPARE(rs.recordCount(), 4);  // the filter does not narrow the recordset itself
        f.moveFirst();
        f.edit();
        f.setValue("氏名", "変更");
        f.update();
        QVERIFY(rs.findFirst(eq("氏名", "変更")));
    }

    // Finds and filtered recordsets give what reading every row in turn and comparing it with
    // matches() gives: the same rows, in the same order, the same count. Each criterion runs on
    // a view, a table, a statement and a snapshot, with a row added through the recordset (kept
    // at its end) and a row deleted elsewhere.
    void filtersAndFindsKeepTheirRows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field2");  // a second criterion, equality; empty: none
        QTest::addColumn<QVariant>("value2");
        QTest::addColumn<bool>("textInNumbers");  // a text stored in the numeric field "区分"
        QTest::addColumn<bool>("any");
        const auto eqOp = int(Op::Eq);
        const QVariant none;
        QTest::newRow("number equal") << "区分" << eqOp << QVariant(1) << "" << none << false << true;
        QTest::newRow("number equal, numeric text") << "区分" << eqOp << QVariant("1") << "" << none << false << true;
        QTest::newRow("number equal, spaced text") << "区分" << eqOp << QVariant(" 1 ") << "" << none << false << true;
        QTest::newRow("number equal, a real read rounded") << "区分" << eqOp << QVariant(3) << "" << none << false << true;
        QTest::newRow("number below") << "区分" << int(Op::Lt) << QVariant(2) << "" << none << false << true;
        QTest::newRow("number at most, a real") << "区分" << int(Op::Le) << QVariant(2.6) << "" << none << false << true;
        QTest::newRow("number at least, a real") << "区分" << int(Op::Ge) << QVariant(2.5) << "" << none << false << true;
        QTest::newRow("number above, a text among the numbers") << "区分" << int(Op::Gt) << QVariant(2) << "" << none << true << true;
        QTest::newRow("number below, a text among the numbers") << "区分" << int(Op::Lt) << QVariant(2) << "" << none << true << true;
        QTest::newRow("number equal, a text among the numbers") << "区分" << eqOp << QVariant(1) << "" << none << true << true;
        QTest::newRow("not equal leaves Null out") << "区分" << int(Op::Ne) << QVariant(1) << "" << none << false << true;
        QTest::newRow("Null matches nothing") << "区分" << eqOp << none << "" << none << false << false;
        QTest::newRow("a null QString is the empty text") << "氏名" << eqOp << QVariant(QString()) << "" << none << false << true;
        QTest::newRow("text with quotes") << "氏名" << eqOp << QVariant("O'Brien \"Bob\"") << "" << none << false << true;
        QTest::newRow("text without regard to case") << "氏名" << eqOp << QVariant("ＡＢＣ") << "" << none << false << true;
        QTest::newRow("text after") << "氏名" << int(Op::Gt) << QVariant("佐") << "" << none << false << true;
        QTest::newRow("empty text is not Null") << "氏名" << eqOp << QVariant("") << "" << none << false << true;
        QTest::newRow("date equal") << "生年月日" << eqOp << QVariant(QDate(1975, 12, 31)) << "" << none << false << true;
        QTest::newRow("date before, typed") << "生年月日" << int(Op::Lt) << QVariant("2000/1/1") << "" << none << false << true;
        QTest::newRow("boolean") << "拒否" << eqOp << QVariant(true) << "" << none << false << true;
        QTest::newRow("double equal") << "数値1" << eqOp << QVariant(1.5) << "" << none << false << true;
        QTest::newRow("double below zero") << "数値1" << int(Op::Lt) << QVariant(0) << "" << none << false << true;
        QTest::newRow("joined field") << "名称" << eqOp << QVariant("友人") << "" << none << false << true;
        QTest::newRow("two criteria") << "区分" << eqOp << QVariant(1) << "氏名" << QVariant("佐藤花子") << false << true;
        QTest::newRow("no match, text") << "氏名" << eqOp << QVariant("該当なし") << "" << none << false << false;
        QTest::newRow("no match, number") << "区分" << eqOp << QVariant(99) << "" << none << false << false;
    }
    void filtersAndFindsKeepTheirRows()
    {
        QFETCH(QString, field);
        QFETCH(int, op);
        QFETCH(QVariant, value);
        QFETCH(QString, field2);
        QFETCH(QVariant, value2);
        QFETCH(bool, textInNumbers);
        QFETCH(bool, any);
        Database d = Database::open(path);
        // Indexed, so that a number is looked up through the index.
        d.execute(R"(CREATE INDEX "people_cat" ON "people"("区分"))");
        // Rows that match nothing (Null is compared with nothing), first and last in the view's
        // order and in the table's middle: enough of them that a find reads past the rows near
        // where it starts, in either direction.
        d.beginTrans();
        for (int i = 0; i < 600; ++i)
            d.execute(R"(INSERT INTO people("会員NO", "フリガナ") VALUES (?, ?))", {1000 + i, i % 2 ? "ｦ" : "ﾝ"});
        d.commitTrans();
        const QString insert = R"(INSERT INTO people("会員NO", "氏名", "フリガナ", "区分", "生年月日", "拒否", "数値1") VALUES (?, ?, ?, ?, ?, ?, ?))";
        d.execute(insert, {4, "O'Brien \"Bob\"", "ｵﾌﾞﾗｲｴﾝ", QVariant(), "2001-01-01", 0, 0});
        d.execute(insert, {5, "ａｂｃ", "ﾀﾅｶ", 2.6, QVariant(), 1, -0.5});
        d.execute(insert, {6, "ＡＢＣ", "ｽｽﾞｷ", 3, "1975-12-31", QVariant(), 1.5});
        d.execute(insert, {7, QVariant(), "ｲﾄｳ", 1, "2024-02-29", 0, 1.5});
        d.execute(insert, {8, "abc", "ｶﾄｳ", -2.5, "1999-12-31", 1, 3});
        if (textInNumbers)
            d.execute(R"(INSERT INTO people("会員NO", "氏名", "フリガナ", "区分") VALUES (9, 'テキスト', 'ﾃｷｽﾄ', 'x1'), (10, '記号', 'ｷｺﾞｳ', '#1'))");
        Criteria c{Criterion{field, Op(op), value}};
        if (!field2.isEmpty())
            c << Criterion{field2, Op::Eq, value2};

        const QList<QPair<QString, RecordsetType>> sources = {
            {"Q_kana", RecordsetType::Dynaset},
            {"people", RecordsetType::Table},
            {R"(SELECT * FROM Q_kana WHERE "会員NO" <> 8)", RecordsetType::Dynaset},
            {"Q_kana", RecordsetType::Snapshot},
        };
        int added = 20;  // numbers of the rows added
        for (const auto& [source, type] : sources) {
            const QByteArray where = source.toUtf8() + (type == RecordsetType::Snapshot ? " (snapshot)" : "");
            Recordset rs = d.openRecordset(source, type);
            if (!rs.hasField(field))
                continue;
            if (rs.updatable()) {
                rs.addNew();  // sorts first, stays last in a dynaset
                rs.setValue("会員NO", ++added);
                rs.setValue("氏名", "ＡＢＣ");
                rs.setValue("フリガナ", "ｱ");
                rs.setValue("区分", 1);
                rs.setValue("生年月日", QDate(1975, 12, 31));
                rs.setValue("拒否", true);
                rs.setValue("数値1", 1.5);
                rs.update();
            }
            Database::open(path).execute(R"(DELETE FROM people WHERE "会員NO" = ?)", {type == RecordsetType::Snapshot ? 6 : 7});

            QList<qint64> expected;
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                const bool all = std::all_of(c.begin(), c.end(), [&](const Criterion& k) { return matches(rs.value(k.field), k.op, k.value); });
                if (all)
                    expected << rs.value("会員NO").toLongLong();
            }
            QVERIFY2(expected.isEmpty() != any, where);

            QList<qint64> forward, backward;
            for (bool hit = rs.findFirst(c); hit; hit = rs.findNext(c))
                forward << rs.value("会員NO").toLongLong();
            QVERIFY2(rs.noMatch(), where);
            for (bool hit = rs.findLast(c); hit; hit = rs.findPrevious(c))
                backward.prepend(rs.value("会員NO").toLongLong());
            QVERIFY2(forward == expected, where);
            QVERIFY2(backward == expected, where);

            rs.setFilter(c);
            Recordset f = rs.openRecordset();
            QVERIFY2(f.recordCount() == expected.size(), where);
            QList<qint64> filtered;
            for (; f.recordCount() > 0 && !f.eof(); f.moveNext()) {
                filtered << f.value("会員NO").toLongLong();
                // A bookmark of the filtered recordset finds its record in the one it came from.
                rs.setBookmark(f.bookmark());
                QVERIFY2(rs.value("会員NO").toLongLong() == filtered.last(), where);
            }
            QVERIFY2(filtered == expected, where);
        }
    }

    // A text longer than its field's size (in characters, as the schema gives it) is refused at
    // its assignment with 3163; the field keeps what it had.
    void textLongerThanItsFieldIsRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        QTest::newRow("edit through a view, one too many") << "Q_kana" << false << QString(256, u'あ') << 3163;
        QTest::newRow("edit through a view, exactly the size") << "Q_kana" << false << QString(255, u'あ') << 0;
        QTest::newRow("edit through a statement") << "SELECT * FROM Q_kana" << false << QString(300, u'x') << 3163;
        QTest::newRow("add through a view") << "Q_kana" << true << QString(256, u'a') << 3163;
        QTest::newRow("add through the table") << "people" << true << QString(256, u'a') << 3163;
        QTest::newRow("surrogate pairs count one each") << "Q_kana" << true << QStringLiteral("𠮷").repeated(255) << 0;
        QTest::newRow("one pair too many") << "Q_kana" << true << QStringLiteral("𠮷").repeated(256) << 3163;
    }
    void textLongerThanItsFieldIsRefused()
    {
        QFETCH(QString, source);
        QFETCH(bool, adding);
        QFETCH(QString, text);
        QFETCH(int, error);
        Database d = Database::open(path);
        Recordset rs = d.openRecordset(source, source == "people" ? RecordsetType::Table : RecordsetType::Dynaset);
        if (adding) {
            rs.addNew();
            rs.setValue("会員NO", 40);
        } else {
            QVERIFY(rs.findFirst(eq("会員NO", 3)));
            rs.edit();
        }
        QCOMPARE(errorOf([&] { rs.setValue("氏名", text); }), error);
        const QString kept = adding ? QString() : QString("佐藤花子");
        QCOMPARE(rs.text("氏名"), error ? kept : text);
        rs.update();
        QCOMPARE(d.scalar(R"(SELECT "氏名" FROM people WHERE "会員NO" = ?)", {adding ? 40 : 3}).toString(), error ? kept : text);
        QVERIFY(error || d.scalar(R"(SELECT "氏名" FROM people WHERE "会員NO" = ?)", {adding ? 40 : 3}).toString().size() == text.size());
    }

    // A longer text stored before stays readable, and its record editable in its other fields.
    void longerTextStoredBeforeStaysEditable()
    {
        Database d = Database::open(path);
        d.execute(R"(UPDATE people SET "氏名" = ? WHERE "会員NO" = 3)", {QString(300, u'長')});
        Recordset rs = d.openRecordset("Q_kana");
        QVERIFY(rs.findFirst(eq("会員NO", 3)));
        QCOMPARE(rs.text("氏名").size(), 300);
        rs.edit();
        rs.setValue("フリガナ", "ｻﾄｳﾊﾅｺ");
        rs.update();
        QCOMPARE(rs.text("フリガナ"), QString("ｻﾄｳﾊﾅｺ"));
        QCOMPARE(rs.text("氏名"), QString(300, u'長'));
    }

    void readColumnsInBulk()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        rs.moveNext();
        Database::open(path).execute("DELETE FROM people WHERE \"会員NO\" = 3");
        const QList<QVariantList> rows = rs.readColumns({"会員NO", "名称", "生年月日"});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], (QVariantList{qint64(2), QVariant(), QDate(1975, 12, 31)}));
        QVERIFY(rows[1].isEmpty());  // deleted elsewhere
        QCOMPARE(rows[2].value(1).toString(), QString("取引先"));
        QCOMPARE(rs.absolutePosition(), 1);
        QCOMPARE(errorOf([&] { rs.readColumns({"nope"}); }), err::ItemNotFound);

        Recordset snap = d.openRecordset("Q_kana", RecordsetType::Snapshot);
        d.execute("UPDATE people SET \"氏名\" = 'x'");
        QCOMPARE(snap.readColumns({"氏名"}), (QList<QVariantList>{{QString("")}, {QString("山田太郎")}}));
        Recordset table = d.openRecordset("cats", RecordsetType::Table);
        QCOMPARE(table.readColumns({"名称"}).first().first().toString(), QString("友人"));
    }

    // The rows a dynaset read at its open are handed out by readColumns only while nothing was
    // written since; a change made after the open is read from the book.
    void readColumnsAfterTheOpenSeesLaterChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QVariantList>("second");
        QTest::newRow("nothing changed") << QString() << QVariantList{qint64(3), QString("佐藤花子")};
        QTest::newRow("changed through another connection")
            << QString("other-update") << QVariantList{qint64(3), QString("別名")};
        QTest::newRow("deleted through another connection") << QString("other-delete") << QVariantList{};
        QTest::newRow("changed through the recordset") << QString("own-update") << QVariantList{qint64(3), QString("別名")};
    }
    void readColumnsAfterTheOpenSeesLaterChanges()
    {
        QFETCH(QString, change);
        QFETCH(QVariantList, second);
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        QCOMPARE(rs.readColumns({"会員NO", "氏名"}, 1, 1), (QList<QVariantList>{{qint64(3), QString("佐藤花子")}}));
        if (change == "other-update")
            Database::open(path).execute("UPDATE people SET \"氏名\" = '別名' WHERE \"会員NO\" = 3");
        else if (change == "other-delete")
            Database::open(path).execute("DELETE FROM people WHERE \"会員NO\" = 3");
        if (change == "own-update") {
            rs.moveNext();
            rs.edit();
            rs.setValue("氏名", "別名");
            rs.update();
        }
        const QList<QVariantList> rows = rs.readColumns({"会員NO", "氏名"});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], (QVariantList{qint64(2), QString("")}));
        QCOMPARE(rows[1], second);
        QCOMPARE(rows[2], (QVariantList{qint64(1), QString("山田太郎")}));
    }

    void readColumnsOfALargeSetFollowsItsOrder()
    {
        Database d = Database::open(path);
        d.beginTrans();
        for (int i = 0; i < 3000; ++i)
            d.execute("INSERT INTO people(\"会員NO\", \"フリガナ\") VALUES (?, ?)", {100 + i, QString("ｶ%1").arg(i % 97)});
        d.commitTrans();
        Recordset rs = d.openRecordset("Q_kana");
        rs.addNew();  // kept at the end, out of the view's order
        rs.setValue("会員NO", 99999);
        rs.setValue("フリガナ", "ｱ");
        rs.update();
        d.execute("DELETE FROM people WHERE \"会員NO\" = 150");
        const QList<QVariantList> rows = rs.readColumns({"会員NO"});
        QCOMPARE(rows.size(), rs.recordCount());
        QStringList bulk, walked;
        for (const QVariantList& row : rows)
            if (!row.isEmpty())
                bulk << row.first().toString();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            walked << rs.text("会員NO");
        QCOMPARE(bulk.size(), rows.size() - 1);
        QCOMPARE(bulk, walked);
        QCOMPARE(bulk.last(), QString("99999"));
    }

    // The places of the matching records, in the recordset's order, whether the book is read
    // through its order or straight from its table, and with a field of the joined table; read
    // as values or as stored texts.
    void positionsWhereFollowTheOrder_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("field");
        QTest::newRow("a few records") << 0 << "フリガナ";
        QTest::newRow("thousands of records") << 3000 << "フリガナ";
        QTest::newRow("thousands, a joined field") << 3000 << "名称";
    }
    void positionsWhereFollowTheOrder()
    {
        QFETCH(int, added);
        QFETCH(QString, field);
        Database d = Database::open(path);
        d.beginTrans();
        for (int i = 0; i < added; ++i)
            d.execute("INSERT INTO people(\"会員NO\", \"フリガナ\", \"区分\") VALUES (?, ?, ?)",
                      {100 + i, QString("ｶ%1").arg(i % 97), 1 + i % 2});
        d.commitTrans();
        Recordset rs = d.openRecordset("Q_kana");
        d.execute("DELETE FROM people WHERE \"会員NO\" IN (1, 150)");
        auto wanted = [](const QString& v) { return v.contains("ｱ") || v.contains("ｶ1") || v == "友人"; };
        const std::vector<int> found = rs.positionsWhere({field}, [&](const QVariantList& row) { return wanted(row.first().toString()); });
        std::vector<int> walked;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            if (wanted(rs.text(field)))
                walked.push_back(rs.absolutePosition());
        QVERIFY(!found.empty());
        QCOMPARE(found, walked);
        // The same from the stored texts, without a value made of each.
        const std::vector<int> fromText = rs.positionsWhereText(
            field, [&](QByteArrayView text) { return wanted(QString::fromUtf8(text)); },
            [&](const QVariantList& row) { return wanted(row.first().toString()); });
        QCOMPARE(fromText, walked);
    }

    // The records a bound statement finds, with their values, are those a walk through the
    // recordset compares as matching: the same places and values, in order, from the start
    // asked for, without records deleted elsewhere, with the one added through the recordset.
    void readWhereMatchesTheWalk_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("from");
        const QString view = "Q_kana";
        // A source with a bound value of its own is read row by row.
        const QString bound = "SELECT * FROM \"Q_kana\" WHERE \"会員NO\" > ?";
        QTest::newRow("number, bound statement") << view << "区分" << QVariant(1) << 0;
        QTest::newRow("number as text, bound statement") << view << "区分" << QVariant("2") << 0;
        QTest::newRow("joined field, bound statement") << view << "名称" << QVariant("友人") << 0;
        QTest::newRow("from the middle, bound statement") << view << "区分" << QVariant(2) << 1500;
        QTest::newRow("Null finds nothing") << view << "区分" << QVariant() << 0;
        QTest::newRow("number, row by row") << bound << "区分" << QVariant(1) << 0;
        QTest::newRow("from the middle, row by row") << bound << "区分" << QVariant(2) << 1500;
    }
    void readWhereMatchesTheWalk()
    {
        QFETCH(QString, source);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, from);
        Database d = Database::open(path);
        d.beginTrans();
        for (int i = 0; i < 3000; ++i)
            d.execute("INSERT INTO people(\"会員NO\", \"氏名\", \"フリガナ\", \"区分\") VALUES (?, ?, ?, ?)",
                      {100 + i, QString("名%1").arg(i), QString("ｶ%1").arg(i % 97), 1 + i % 3});
        d.commitTrans();
        Recordset rs = source.startsWith("SELECT") ? d.openRecordset(source, RecordsetType::Dynaset, {0})
                                                   : d.openRecordset(source);
        rs.addNew();  // at the end, out of the view's order
        rs.setValue("会員NO", 99999);
        rs.setValue("氏名", "追加");
        rs.setValue("区分", 1);
        rs.update();
        d.execute("DELETE FROM people WHERE \"会員NO\" IN (101, 104, 2000)");
        rs.moveFirst();
        rs.moveNext();
        const Bookmark current = rs.bookmark();

        const std::vector<PlacedRow> found = rs.readWhere(eq(field, value), {"氏名", "会員NO"}, from);
        QCOMPARE(rs.bookmark(), current);
        std::vector<PlacedRow> walked;
        for (rs.setAbsolutePosition(from); !rs.eof(); rs.moveNext())
            if (matches(rs.value(field), Op::Eq, value))
                walked.push_back(PlacedRow{rs.absolutePosition(), {rs.value("氏名"), rs.value("会員NO")}});
        QCOMPARE(found.size(), walked.size());
        for (size_t i = 0; i < found.size(); ++i) {
            QCOMPARE(found[i].position, walked[i].position);
            QCOMPARE(found[i].values, walked[i].values);
        }
        QCOMPARE(found.empty(), value.isNull());
        if (!found.empty() && field == "区分" && value == QVariant(1))
            QCOMPARE(found.back().values.first().toString(), QString("追加"));
        QCOMPARE(errorOf([&] { rs.readWhere(eq("nope", 1), {"氏名"}); }), err::ItemNotFound);
        QCOMPARE(errorOf([&] { rs.readWhere(eq(field, value), {"nope"}); }), err::ItemNotFound);
    }

    void scalarBindsItsValues()
    {
        Database d = Database::open(path);
        QCOMPARE(d.scalar("SELECT \"氏名\" FROM people WHERE \"会員NO\" = ?", {3}).toString(), QString("佐藤花子"));
        QVERIFY(!d.scalar("SELECT 1 FROM people WHERE \"氏名\" = ?", {"' OR '1'='1"}).isValid());
        QCOMPARE(d.scalar("SELECT \"生年月日\" FROM people WHERE \"会員NO\" = 3").toDate(), QDate(1980, 2, 29));
    }

    void rollbackLeavesNothingBehind()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        d.beginTrans();
        d.execute("DELETE FROM people");
        d.beginTrans();
        rs.addNew();
        rs.setValue("会員NO", 10);
        rs.update();
        d.rollback();  // inner level only
        rs.addNew();
        rs.setValue("会員NO", 11);
        rs.update();
        d.rollback();
        QCOMPARE(d.transactionLevel(), 0);
        Recordset again = d.openRecordset("people", RecordsetType::Snapshot);
        QCOMPARE(again.recordCount(), 3);
        QVERIFY(!again.findFirst(eq("会員NO", 10)) && !again.findFirst(eq("会員NO", 11)));
        QCOMPARE(names(rs), (QStringList{"", "佐藤花子", "山田太郎"}));
        QCOMPARE(errorOf([&] { d.commitTrans(); }), err::NotInTransaction);

        d.beginTrans();
        d.execute("DELETE FROM people WHERE \"会員NO\" = 1");
        d.commitTrans();
        QCOMPARE(d.openRecordset("people", RecordsetType::Snapshot).recordCount(), 2);
    }

    void closedRecordsetReportsInsteadOfCrashing()
    {
        Database d = Database::open(path);
        Recordset rs = d.openRecordset("Q_kana");
        Recordset shared = rs;
        d.close();
        QCOMPARE(rs.text("氏名"), QString());  // the recordset keeps its connection
        rs.close();
        QCOMPARE(errorOf([&] { rs.moveNext(); }), err::ObjectClosed);
        QCOMPARE(errorOf([&] { d.openRecordset("people"); }), err::ObjectClosed);
        QVERIFY(!shared.isOpen());  // one recordset, two references
    }

    // A snapshot copied in steps holds the rows of its opening whatever is written after it,
    // wherever the write comes from, with the copy not yet done. A write that could change its
    // rows finishes the copy first; so does a write of another connection to the same file, which
    // the copy's read would keep waiting. A write of the same connection to a table the query
    // does not read, and the opening of another snapshot, leave the copy to its steps.
    void snapshotInStepsHoldsItsOpening_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("copiedWhole");  // the copy is done once the writer is
        QTest::newRow("statement of the same connection") << "same" << true;
        QTest::newRow("another connection of the process") << "other" << true;
        QTest::newRow("recordset of the same connection") << "recordset" << true;
        QTest::newRow("transaction of the same connection") << "transaction" << true;
        QTest::newRow("another connection, a table not read") << "other elsewhere" << true;
        QTest::newRow("same connection, a table not read") << "same elsewhere" << false;
        QTest::newRow("another snapshot opened and let go") << "snapshot" << false;
        QTest::newRow("no write, copied in steps") << "steps" << true;
    }
    void snapshotInStepsHoldsItsOpening()
    {
        QFETCH(QString, writer);
        QFETCH(bool, copiedWhole);
        Database d = Database::open(path);
        d.execute("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 309) "
                  "INSERT INTO people(\"会員NO\", \"氏名\", \"フリガナ\", \"区分\") SELECT i, '名' || i, printf('ﾅ%04d', i), 1 FROM n");
        const QList<QVariantList> before = d.openRecordset("Q_kana", RecordsetType::Snapshot).readColumns({"会員NO", "氏名", "名称"});
        QCOMPARE(before.size(), 303);

        Recordset snap = d.openSnapshotInSteps("Q_kana");
        QVERIFY(!snap.updatable());
        QCOMPARE(snap.recordCount(), 303);
        QCOMPARE(snap.text("氏名"), QString());  // the first in the order
        QVERIFY(snap.copyMore(0));               // most rows are still to copy

        if (writer == "same") {
            d.execute("UPDATE people SET \"氏名\" = 'x'");
            d.execute("DELETE FROM people WHERE \"会員NO\" > 200");
        } else if (writer == "other") {
            Database o = Database::open(path);
            o.execute("UPDATE people SET \"氏名\" = 'x'");
            o.execute("INSERT INTO people(\"会員NO\", \"フリガナ\") VALUES (999, 'ｱ')");
        } else if (writer == "recordset") {
            Recordset rs = d.openRecordset("people");
            rs.moveLast();
            rs.edit();
            rs.setValue("氏名", "x");
            rs.update();
            rs.moveFirst();
            rs.deleteRecord();
        } else if (writer == "transaction") {
            d.beginTrans();
            d.execute("UPDATE cats SET \"名称\" = 'x'");
            d.commitTrans();
        } else if (writer == "other elsewhere") {
            Database o = Database::open(path);
            o.execute("UPDATE \"_query_base\" SET base = 'people2'");
        } else if (writer == "same elsewhere") {
            d.execute("UPDATE \"_query_base\" SET base = 'people2'");
        } else if (writer == "snapshot") {
            d.openRecordset("people", RecordsetType::Snapshot).close();
        } else {
            int steps = 0;
            while (snap.copyMore(50))
                ++steps;
            QCOMPARE(steps, 4);  // 64 rows with the first page, then 50 a step
        }
        QCOMPARE(snap.copyMore(0), !copiedWhole);
        while (snap.copyMore(100)) {
        }
        QCOMPARE(snap.recordCount(), 303);
        QCOMPARE(snap.readColumns({"会員NO", "氏名", "名称"}), before);
        snap.setAbsolutePosition(302);
        QCOMPARE(snap.value("会員NO").toInt(), before.last().first().toInt());
        QCOMPARE(errorOf([&] { snap.edit(); }), err::ReadOnly);
    }

    // The count of a snapshot copied in steps is that of its own query, read the fast way where
    // the query or the saved query it reads ends with an ORDER BY: never more or fewer rows.
    void snapshotInStepsCountsItsOwnQuery_data()
    {
        QTest::addColumn<QString>("views");
        QTest::addColumn<QString>("source");
        QTest::newRow("saved query") << "" << "SELECT \"会員NO\", \"名称\" FROM \"Q_kana\"";
        QTest::newRow("saved query by its name") << "" << "Q_kana";
        QTest::newRow("join listing some rows twice")
            << "CREATE TABLE c2(\"コード\" INTEGER, \"名称\" TEXT); INSERT INTO c2 VALUES (1, 'a'), (1, 'b'), (2, 'c');"
               "CREATE VIEW v AS SELECT p.*, c.\"名称\" FROM people p LEFT JOIN c2 c ON c.\"コード\" = p.\"区分\" ORDER BY p.\"フリガナ\""
            << "SELECT * FROM v";
        QTest::newRow("join leaving rows out")
            << "CREATE VIEW v AS SELECT p.*, c.\"名称\" FROM people p JOIN cats c ON c.\"コード\" = p.\"区分\" ORDER BY p.\"会員NO\""
            << "SELECT \"会員NO\" FROM v";
        QTest::newRow("order that picks rows by a limit")
            << "CREATE VIEW v AS SELECT * FROM people ORDER BY \"フリガナ\" LIMIT 5" << "SELECT * FROM v";
        QTest::newRow("order words in a text and a comment")
            << "CREATE VIEW v AS SELECT * FROM people WHERE \"氏名\" <> 'ORDER BY' /* ORDER BY */ AND \"区分\" = 1 ORDER BY \"会員NO\""
            << "SELECT * FROM v";
        QTest::newRow("view naming its columns")
            << "CREATE VIEW \"v w\"(\"no\", \"name\") AS SELECT \"会員NO\", \"氏名\" FROM people WHERE \"区分\" = 2 ORDER BY 1"
            << "SELECT \"name\" FROM \"v w\"";
        QTest::newRow("query's own order and offset") << "" << "SELECT * FROM people ORDER BY \"会員NO\" LIMIT -1 OFFSET 7";
        QTest::newRow("query's own order") << "" << "SELECT \"会員NO\" FROM people WHERE \"区分\" = 1 ORDER BY \"氏名\"";
    }
    void snapshotInStepsCountsItsOwnQuery()
    {
        QFETCH(QString, views);
        QFETCH(QString, source);
        Database d = Database::open(path);
        d.execute("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 309) "
                  "INSERT INTO people(\"会員NO\", \"氏名\", \"フリガナ\", \"区分\") SELECT i, '名' || i, printf('ﾅ%04d', i), i % 3 FROM n");
        for (const QString& sql : views.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            d.execute(sql);
        const QString plain = source.startsWith(QLatin1String("SELECT")) ? source : QStringLiteral("SELECT * FROM \"%1\"").arg(source);
        const int rows = d.scalar(QStringLiteral("SELECT count(*) FROM (%1)").arg(plain)).toInt();
        QVERIFY(rows > 0);
        Recordset snap = d.openSnapshotInSteps(source);
        QCOMPARE(snap.recordCount(), rows);
        while (snap.copyMore(40)) {
        }
        QCOMPARE(snap.recordCount(), rows);
        QCOMPARE(snap.readColumns({snap.fieldNames().first()}).size(), rows);
    }

    // A query whose rows are not the same from one reading to the next: the copy ends where the
    // query ends, and the records are the rows it gave, more or fewer than counted.
    void snapshotInStepsFollowsItsQuery_data()
    {
        QTest::addColumn<bool>("more");
        QTest::newRow("more rows than counted") << true;
        QTest::newRow("fewer rows than counted") << false;
    }
    void snapshotInStepsFollowsItsQuery()
    {
        QFETCH(bool, more);
        Database d = Database::open(path);
        d.execute("DELETE FROM people");
        d.execute("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 309) "
                  "INSERT INTO people(\"会員NO\", \"フリガナ\") SELECT i, printf('ﾅ%04d', i) FROM n");
        // keep(n): while the count is read, every third row (more) or every second; while the
        // rows are copied, the other way round. The count is told apart by its statement.
        struct Phase {
            bool counting = false;
            bool more = false;
        } phase{false, more};
        sqlite3* h = d.handle();
        sqlite3_create_function(h, "keep", 1, SQLITE_UTF8, &phase, [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            const auto* p = static_cast<const Phase*>(sqlite3_user_data(ctx));
            const qint64 n = sqlite3_value_int64(argv[0]);
            sqlite3_result_int(ctx, p->counting == p->more ? n % 3 == 0 : n % 2 == 0);
        }, nullptr, nullptr);
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, [](unsigned kind, void* context, void* stmt, void*) {
            if (std::strstr(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)), "count(*)"))
                static_cast<Phase*>(context)->counting = kind == SQLITE_TRACE_STMT;
            return 0;
        }, &phase);
        const int counted = more ? 100 : 150;  // of the 300 numbers 10 .. 309
        const int copied = more ? 150 : 100;
        Recordset snap = d.openSnapshotInSteps("SELECT \"会員NO\" FROM people WHERE keep(\"会員NO\") ORDER BY \"会員NO\"");
        QCOMPARE(snap.recordCount(), counted);
        int steps = 0;
        while (snap.copyMore(30))
            QVERIFY(++steps < 100);
        QCOMPARE(snap.recordCount(), copied);
        const QList<QVariantList> rows = snap.readColumns({"会員NO"});
        QCOMPARE(rows.size(), copied);
        for (int i = 0; i < copied; ++i)
            QCOMPARE(rows[i].value(0).toInt(), more ? 10 + 2 * i : 12 + 3 * i);
        snap.moveLast();
        QCOMPARE(snap.absolutePosition(), copied - 1);
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
    }

    // A snapshot closed while its copy goes on is abandoned where it stands: its rows are not
    // copied on, its read ends (another program writes at once) and its table goes.
    void snapshotClosedMidCopyIsAbandoned()
    {
        Database d = Database::open(path);
        d.execute("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 2009) "
                  "INSERT INTO people(\"会員NO\", \"フリガナ\") SELECT i, printf('ﾅ%04d', i) FROM n");
        const auto tables = [&] { return d.scalar("SELECT count(*) FROM temp.sqlite_master WHERE type = 'table'").toInt(); };
        Recordset old = d.openSnapshotInSteps("Q_kana");
        QVERIFY(old.copyMore(100));
        const QString oldTable = d.scalar("SELECT name FROM temp.sqlite_master WHERE type = 'table'").toString();
        const int oldRows = d.scalar(QStringLiteral("SELECT count(*) FROM temp.\"%1\"").arg(oldTable)).toInt();
        QVERIFY(oldRows < 2003);
        Recordset fresh = d.openSnapshotInSteps("Q_kana");  // opened while the old copy reads
        QCOMPARE(tables(), 2);
        QVERIFY(old.copyMore(0));  // not a write: the old copy is still under way
        old.close();
        // Kept while the new copy reads, as it was left.
        QCOMPARE(d.scalar(QStringLiteral("SELECT count(*) FROM temp.\"%1\"").arg(oldTable)).toInt(), oldRows);
        fresh.close();
        QCOMPARE(tables(), 0);
        sqlite3* other = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &other);
        sqlite3_busy_timeout(other, 0);
        QCOMPARE(sqlite3_exec(other, "UPDATE people SET \"氏名\" = 'x'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }

    // Letting an older snapshot go while a new one is copied in steps (an order change) leaves the
    // new copy to its steps; the old copy's table goes once no copy of the connection is under way.
    void snapshotLetGoLeavesTheNewCopyInSteps()
    {
        Database d = Database::open(path);
        d.execute("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 309) "
                  "INSERT INTO people(\"会員NO\", \"フリガナ\") SELECT i, printf('ﾅ%04d', i) FROM n");
        const auto tables = [&] { return d.scalar("SELECT count(*) FROM temp.sqlite_master WHERE type = 'table'").toInt(); };
        Recordset old = d.openSnapshotInSteps("Q_kana");
        while (old.copyMore(100)) {
        }
        Recordset other = d.openRecordset("people", RecordsetType::Snapshot);
        Recordset fresh = d.openSnapshotInSteps("Q_kana");
        QCOMPARE(tables(), 3);
        old.close();
        other.close();
        QVERIFY(fresh.copyMore(0));  // still in steps
        QCOMPARE(tables(), 3);       // kept while the copy reads
        QVERIFY(fresh.copyMore(100));
        QVERIFY(!fresh.copyMore(1000));
        QCOMPARE(tables(), 1);
        QCOMPARE(fresh.readColumns({"会員NO"}, 302, 1).value(0).value(0).toInt(), 1);
        fresh.close();
        QCOMPARE(tables(), 0);
    }

    // Rows far from the first page are copied when they are read.
    void snapshotInStepsReadsAheadOfItsCopy()
    {
        Database d = Database::open(path);
        d.execute("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 509) "
                  "INSERT INTO people(\"会員NO\", \"フリガナ\") SELECT i, printf('ﾅ%04d', i) FROM n");
        Recordset snap = d.openSnapshotInSteps("Q_kana");
        QCOMPARE(snap.recordCount(), 503);
        // Two before the generated ones in the reading order.
        const QList<QVariantList> rows = snap.readColumns({"会員NO"}, 400, 3);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rows[i].value(0).toInt(), 408 + i);
        QVERIFY(snap.copyMore(0));
        snap.moveLast();
        QCOMPARE(snap.text("フリガナ"), QString("ﾔﾏﾀﾞ"));
        QVERIFY(!snap.copyMore(0));
        // An empty query: nothing to copy.
        d.execute("DELETE FROM people");
        Recordset none = d.openSnapshotInSteps("Q_kana");
        QCOMPARE(none.recordCount(), 0);
        QVERIFY(none.eof());
        QVERIFY(!none.copyMore(10));
    }

    // Every kind of stored value comes out of a snapshot copied in steps as plain SQLite reads it,
    // however the copy comes to be made: in small steps, ahead of a read, before a write, or whole
    // at the opening for a query wider than a step takes. The value under test sits on the first
    // page, at step boundaries and on the last row, between rows whose values change row by row.
    // The copy hands the query's own texts on without copying them: run under AddressSanitizer
    // (KV_SANITIZE=1), this shows that none is read after the query has moved on.
    void snapshotInStepsKeepsEveryValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("way");
        const QList<std::pair<const char*, const char*>> values = {
            {"null", "NULL"},
            {"integer", "42"},
            {"smallest integer", "-9223372036854775807 - 1"},
            {"largest integer", "9223372036854775807"},
            {"real", "-1.25e-300"},
            {"infinity", "9e999"},
            {"minus infinity", "-9e999"},
            {"minus zero", "-0.0"},
            {"text", "'佐藤 花子'"},
            {"empty text", "''"},
            {"malformed text", "CAST(x'ff41c3e3818200fe' AS TEXT)"},
            {"blob", "x'00ff0041c3'"},
            {"empty blob", "x''"},
            {"long text", "replace(hex(zeroblob(800000)), '00', '住所x')"},
        };
        for (const auto& [name, sql] : values)
            for (const char* way : {"small steps", "read ahead", "write", "wide"})
                QTest::addRow("%s, %s", name, way) << QString::fromUtf8(sql) << QString::fromLatin1(way);
    }
    void snapshotInStepsKeepsEveryValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, way);
        {
            sqlite3* h = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &h);
            // u: a text longer on every row, so that the query's buffer for it is let go and
            // taken anew as the copy goes (a value read after its row is gone shows under
            // AddressSanitizer).
            const QByteArray sql = "CREATE TABLE vals(id INTEGER PRIMARY KEY, v, w, u);"
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                   "INSERT INTO vals SELECT i, CASE i % 4 WHEN 0 THEN i WHEN 1 THEN 'v' || i WHEN 2 "
                                   "THEN randomblob(i % 9 + 1) ELSE i * 0.5 END, CASE i % 3 WHEN 0 THEN NULL WHEN 1 "
                                   "THEN printf('%.*c', i, 'w') ELSE -i END, printf('%.*c', i * 40, 'u') FROM n;"
                                   "UPDATE vals SET v = (" + value.toUtf8() + ") WHERE id IN (1, 2, 8, 64, 65, 71, 199, 200);";
            char* msg = nullptr;
            if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK)
                qFatal("%s", msg);
            sqlite3_close(h);
        }
        QByteArray query = "SELECT id, v, w, u";
        if (way == "wide")
            for (int i = 4; i <= 502; ++i)
                query += ", CASE WHEN id % 2 = 0 THEN w END AS x" + QByteArray::number(i);
        query += " FROM vals ORDER BY id";

        sqlite3* plain = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
        const QList<QList<Stored>> expected = storedRows(plain, query);
        sqlite3_close(plain);
        QCOMPARE(expected.size(), 200);

        Database d = Database::open(path);
        Recordset snap = d.openSnapshotInSteps(QString::fromUtf8(query));
        QCOMPARE(snap.recordCount(), 200);
        QStringList fields{"id", "v", "w", "u"};
        if (way == "small steps") {
            QVERIFY(snap.copyMore(0));
            while (snap.copyMore(7)) {
            }
        } else if (way == "read ahead") {
            QVERIFY(snap.copyMore(0));
            QCOMPARE(snap.readColumns(fields, 150, 50).size(), 50);
        } else if (way == "write") {
            QVERIFY(snap.copyMore(0));
            d.execute("UPDATE vals SET v = 1, w = 1");
        } else {
            QVERIFY(!snap.copyMore(0));  // too wide for steps: copied at the opening
            fields << "x501" << "x502";
        }
        QVERIFY(!snap.copyMore(0));

        // The copy as it is stored, beside plain SQLite's reading of the table.
        const QByteArray table = d.scalar("SELECT name FROM temp.sqlite_master WHERE type = 'table'").toString().toUtf8();
        QVERIFY(table.startsWith("_snap_"));
        const QList<QList<Stored>> copied = storedRows(d.handle(), "SELECT * FROM temp.\"" + table + "\" ORDER BY rowid");
        QCOMPARE(copied.size(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < expected[r].size(); ++c)
                QVERIFY2(copied[r].value(c) == expected[r][c], qPrintable(QStringLiteral("row %1, column %2").arg(r + 1).arg(c)));

        // And as the recordset hands it over, by value() and by readColumns.
        QList<int> at{0, 1, 2, 3};
        if (way == "wide")
            at << 501 << 502;
        const QList<QVariantList> read = snap.readColumns(fields);
        QCOMPARE(read.size(), expected.size());
        int r = 0;
        for (snap.moveFirst(); !snap.eof(); snap.moveNext(), ++r)
            for (int k = 0; k < fields.size(); ++k) {
                const Stored& want = expected[r][at[k]];
                const QString where = QStringLiteral("row %1, %2").arg(r + 1).arg(fields[k]);
                QVERIFY2(sameValue(snap.value(fields[k]), want), qPrintable(where));
                QVERIFY2(sameValue(read[r][k], want), qPrintable(where + QStringLiteral(" (readColumns)")));
            }
        QCOMPARE(r, 200);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
