// What statements read and write, told by SQLite's authorizer while they are prepared, and the
// count of a query's rows read the fast way.

#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace db {

namespace {

thread_local AccessWatch* t_watch = nullptr;

int watchAccess(void*, int action, const char* a1, const char* a2, const char* database, const char* view)
{
    AccessWatch* watch = t_watch;
    if (!watch)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_READ:
        watch->note(false, database, a1);
        if (view)
            watch->noteView(view);
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        watch->note(true, database, a1);
        break;
    // A snapshot's own table: a write of the connection's temporary database only.
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        watch->note(true, "temp", a1);
        break;
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
        watch->note(true, "temp", a2);
        break;
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
        break;
    default:
        watch->noteAnyWrite();
        break;
    }
    return SQLITE_OK;
}

// A statement's words outside quotes, comments and parentheses: where each begins and ends, and
// the word in upper case.
struct Word {
    qsizetype start = 0;
    qsizetype end = 0;
    QString upper;
};

std::vector<Word> topLevelWords(const QString& sql)
{
    std::vector<Word> words;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            for (++i; i < n; ++i) {
                if (sql[i] != close)
                    continue;
                if (close != u']' && i + 1 < n && sql[i + 1] == close) {
                    ++i;  // a doubled quote stands for itself
                    continue;
                }
                break;
            }
            ++i;
        } else if (c == u'-' && next == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            --depth;
            ++i;
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$'))
                ++i;
            if (depth == 0)
                words.push_back({start, i, sql.mid(start, i - start).toUpper()});
        } else {
            ++i;
        }
    }
    return words;
}

// The query without the ORDER BY that ends it; empty when it has none, or when a LIMIT or an
// OFFSET follows it (then the order picks the rows).
QString withoutTrailingOrder(QString select)
{
    select = select.trimmed();
    while (select.endsWith(u';'))
        select = select.chopped(1).trimmed();
    const std::vector<Word> words = topLevelWords(select);
    for (size_t k = words.size(); k-- > 1;) {
        if (words[k - 1].upper != QLatin1String("ORDER") || words[k].upper != QLatin1String("BY"))
            continue;
        for (size_t j = k + 1; j < words.size(); ++j)
            if (words[j].upper == QLatin1String("LIMIT") || words[j].upper == QLatin1String("OFFSET"))
                return {};
        return select.left(words[k - 1].start).trimmed();
    }
    return {};
}

// "name AS (body without its ORDER BY)" for a view defined as "CREATE VIEW name AS body ORDER BY
// ...", so that the name stands for the same rows without their order; empty otherwise.
QString unorderedView(const QString& create)
{
    const std::vector<Word> words = topLevelWords(create);
    size_t k = 0;
    while (k < words.size() && words[k].upper != QLatin1String("VIEW"))
        ++k;
    qsizetype nameFrom = k < words.size() ? words[k].end : -1;
    for (++k; k < words.size() && words[k].upper != QLatin1String("AS"); ++k)
        if (words[k].upper == QLatin1String("IF") || words[k].upper == QLatin1String("NOT")
            || words[k].upper == QLatin1String("EXISTS"))
            nameFrom = words[k].end;
    if (nameFrom < 0 || k >= words.size())
        return {};
    const QString name = create.mid(nameFrom, words[k].start - nameFrom).trimmed();
    // One name, not qualified by its database (a common table expression cannot be), with or
    // without its list of columns.
    static const QRegularExpression plainName(QStringLiteral("^(\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|[\\w$]+)\\s*(\\(.*\\))?$"),
                                              QRegularExpression::UseUnicodePropertiesOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    if (!plainName.match(name).hasMatch())
        return {};
    const QString body = withoutTrailingOrder(create.mid(words[k].end));
    if (body.isEmpty())
        return {};
    return name + QStringLiteral(" AS (") + body + QLatin1Char(')');
}

} // namespace

void registerAccessWatch(sqlite3* db) { sqlite3_set_authorizer(db, watchAccess, nullptr); }

AccessWatch::AccessWatch(sqlite3* db, Access* into) : db_(db), into_(into), outer_(t_watch) { t_watch = this; }

AccessWatch::~AccessWatch()
{
    t_watch = outer_;
    for (Reach& r : reached_) {
        TableRef ref;
        if (r.database == "temp") {
            ref.where = "temp:" + QByteArray::number(quintptr(db_), 16);
        } else {
            const char* file = sqlite3_db_filename(db_, r.database.constData());
            ref.where = file && *file ? QByteArray(file) : "memory:" + QByteArray::number(quintptr(db_), 16) + r.database;
        }
        ref.table = std::move(r.table);
        auto& list = r.write ? into_->writes : into_->reads;
        if (std::find(list.begin(), list.end(), ref) == list.end())
            list.push_back(std::move(ref));
    }
}

void AccessWatch::note(bool write, const char* database, const char* table)
{
    if (!table)
        return;
    const QByteArray name = QByteArray(table).toLower();
    const QByteArray in = database ? QByteArray(database) : QByteArrayLiteral("main");
    for (const Reach& r : reached_)
        if (r.write == write && r.table == name && r.database == in)
            return;
    reached_.push_back({write, in, name});
}

void AccessWatch::noteView(const char* view)
{
    const QString name = QString::fromUtf8(view);
    if (!into_->views.contains(name))
        into_->views << name;
}

QString countSqlOf(sqlite3* db, const QString& select, const QStringList& views)
{
    const QString unordered = withoutTrailingOrder(select);
    const QString body = unordered.isEmpty() ? select : unordered;
    // Each view read without its order, by a common table expression of its name; one view at
    // most, so that no expression reads another.
    QString with;
    if (views.size() == 1) {
        sqlite3_stmt* s = nullptr;
        const char* sql = "SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?1";
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
            const QByteArray name = views.first().toUtf8();
            sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) {
                const QString cte = unorderedView(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
                if (!cte.isEmpty())
                    with = QStringLiteral("WITH ") + cte + QLatin1Char(' ');
            }
        }
        sqlite3_finalize(s);
    }
    return with + QStringLiteral("SELECT count(*) FROM (") + body + QLatin1Char(')');
}

} // namespace db
