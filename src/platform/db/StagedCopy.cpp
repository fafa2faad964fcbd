#include "platform/db/StagedCopy.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace db {

int g_stagedCopies = 0;

namespace {

std::vector<StagedCopy*> g_staged;

struct PendingDrop {
    std::weak_ptr<Connection> conn;  // a closed connection takes its temporary tables with it
    QString table;
    bool atOnce = false;  // small or emptied: dropped whole as soon as no read of the connection is open
    qint64 next = 1;      // the lowest row id that may be left
    qint64 last = -1;     // the highest, read when the emptying starts
};
std::vector<PendingDrop> g_pendingDrops;

// A table of about this many bytes is dropped at once: its drop takes no longer than a step.
constexpr qint64 kDropAtOnceBytes = 1 << 20;
// The emptying of dropped tables runs from the event loop in steps of about this long.
constexpr std::chrono::milliseconds kDropStep{15};

bool copyingOn(const Connection* conn)
{
    return std::any_of(g_staged.begin(), g_staged.end(), [&](const StagedCopy* s) { return s->conn.get() == conn; });
}

// False while another read of the connection keeps the table.
bool dropNow(sqlite3* db, const QString& table)
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, ("DROP TABLE IF EXISTS temp." + quoteIdent(table).toUtf8()).constData(), nullptr,
                                nullptr, &msg);
    sqlite3_free(msg);
    return (rc & 0xff) != SQLITE_LOCKED;
}

// The tables of a connection that can go whole, once its copies are done.
void dropPending(const Connection* conn)
{
    std::vector<PendingDrop> mine;
    for (auto it = g_pendingDrops.begin(); it != g_pendingDrops.end();) {
        const std::shared_ptr<Connection> c = it->conn.lock();
        if (!c || (c.get() == conn && it->atOnce)) {
            if (c)
                mine.push_back(std::move(*it));
            it = g_pendingDrops.erase(it);
        } else {
            ++it;
        }
    }
    for (PendingDrop& d : mine) {
        const std::shared_ptr<Connection> c = d.conn.lock();
        if (c && c->db && !dropNow(c->db, d.table))
            g_pendingDrops.push_back(std::move(d));  // tried again when the next copy is done
    }
}

// Empties d for as long as the clock allows, a few rows a statement (each its own transaction of
// the temporary database), more as they go fast. True once it is empty.
bool emptyFor(sqlite3* db, PendingDrop& d, std::chrono::steady_clock::time_point deadline)
{
    const QByteArray table = "temp." + quoteIdent(d.table).toUtf8();
    if (d.last < 0) {
        sqlite3_stmt* s = nullptr;
        // Each of its own, so that SQLite reads them off the ends of the table instead of reading it.
        const QByteArray sql = "SELECT (SELECT min(rowid) FROM " + table + "), (SELECT max(rowid) FROM " + table + ")";
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            d.next = sqlite3_column_int64(s, 0);
            d.last = sqlite3_column_type(s, 1) == SQLITE_NULL ? d.next - 1 : sqlite3_column_int64(s, 1);
        } else {
            d.last = d.next - 1;  // gone already, or unreadable: its drop tells
        }
        sqlite3_finalize(s);
    }
    sqlite3_stmt* del = nullptr;
    const QByteArray sql = "DELETE FROM " + table + " WHERE rowid BETWEEN ?1 AND ?2";
    if (d.next <= d.last && sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &del, nullptr) != SQLITE_OK) {
        sqlite3_finalize(del);
        return true;  // left to the drop itself
    }
    const auto finalize = qScopeGuard([&] { sqlite3_finalize(del); });
    qint64 rows = 1;
    while (d.next <= d.last) {
        const auto from = std::chrono::steady_clock::now();
        if (from >= deadline)
            return false;
        sqlite3_bind_int64(del, 1, d.next);
        sqlite3_bind_int64(del, 2, d.next + rows - 1);
        const int rc = sqlite3_step(del);
        sqlite3_reset(del);
        if (rc != SQLITE_DONE)
            return (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED;  // a failure is left to the drop
        d.next += rows;
        if (std::chrono::steady_clock::now() - from < kDropStep / 8 && rows < (1 << 14))
            rows *= 2;
    }
    return true;
}

void scheduleDrops();

} // namespace

int snapshotTablesToEmpty(const Connection* conn)
{
    return int(std::count_if(g_pendingDrops.begin(), g_pendingDrops.end(), [&](const PendingDrop& d) {
        const std::shared_ptr<Connection> c = d.conn.lock();
        return c && c->db && (!conn || c.get() == conn) && !d.atOnce;
    }));
}

bool droppingSnapshotTables(const Connection* conn) { return snapshotTablesToEmpty(conn) > 0; }

bool dropSnapshotTablesFor(const std::shared_ptr<Connection>& conn, std::chrono::nanoseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // Never inside a transaction of the program's: its rollback would bring the rows back.
    if (!conn || !conn->db || !sqlite3_get_autocommit(conn->db))
        return droppingSnapshotTables(conn.get());
    for (size_t i = 0; i < g_pendingDrops.size() && std::chrono::steady_clock::now() < deadline; ++i) {
        if (g_pendingDrops[i].conn.lock() != conn || g_pendingDrops[i].atOnce)
            continue;
        if (emptyFor(conn->db, g_pendingDrops[i], deadline))
            g_pendingDrops[i].atOnce = true;
    }
    if (!copyingOn(conn.get()))
        dropPending(conn.get());
    return droppingSnapshotTables(conn.get());
}

namespace {

// The engine empties the dropped tables of every connection from the event loop of the thread
// that uses them, whoever let them go.
void scheduleDrops()
{
    static QPointer<QTimer> timer;
    if (!QCoreApplication::instance())
        return;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [] {
            // A connection copying in steps is left to the copy's own steps (Database::dropCopiesFor),
            // so that the two never take their time in the same round of the event loop.
            std::vector<std::shared_ptr<Connection>> conns;
            for (const PendingDrop& d : g_pendingDrops)
                if (const std::shared_ptr<Connection> c = d.conn.lock(); c && !d.atOnce && !copyingOn(c.get())
                                                                         && std::find(conns.begin(), conns.end(), c) == conns.end())
                    conns.push_back(c);
            for (const std::shared_ptr<Connection>& c : conns)
                dropSnapshotTablesFor(c, kDropStep / qMax<qsizetype>(1, qsizetype(conns.size())));
            if (!droppingSnapshotTables(nullptr))
                timer->stop();
        });
    }
    if (!timer->isActive())
        timer->start();
}

constexpr const char* kCopyPointerType = "kv_staged_copy";

// kv_staged(copy, upto): the rows of a copy's open query from the one it stands on, as long as
// fewer than upto are copied. Columns c0, c1, ... are the query's. Eponymous: nothing to create
// or drop, and no schema change while a copy's read is open.
struct Cursor {
    sqlite3_vtab_cursor base;  // first, as SQLite requires
    StagedCopy* copy = nullptr;
    qint64 upTo = 0;
};

int stagedConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    QByteArray schema = "CREATE TABLE x(";
    for (int i = 0; i < kStagedColumns; ++i)
        schema += 'c' + QByteArray::number(i) + ',';
    schema += "copy HIDDEN, upto HIDDEN)";
    const int rc = sqlite3_declare_vtab(db, schema.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto* t = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!t)
        return SQLITE_NOMEM;
    std::memset(t, 0, sizeof *t);
    *out = t;
    return SQLITE_OK;
}

int stagedDisconnect(sqlite3_vtab* t)
{
    sqlite3_free(t);
    return SQLITE_OK;
}

int stagedBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    int copyAt = -1;
    int upToAt = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (c.iColumn == kStagedColumns)
            copyAt = i;
        else if (c.iColumn == kStagedColumns + 1)
            upToAt = i;
    }
    if (copyAt < 0 || upToAt < 0)
        return SQLITE_CONSTRAINT;
    info->aConstraintUsage[copyAt].argvIndex = 1;
    info->aConstraintUsage[copyAt].omit = 1;
    info->aConstraintUsage[upToAt].argvIndex = 2;
    info->aConstraintUsage[upToAt].omit = 1;
    info->estimatedCost = 1;
    return SQLITE_OK;
}

int stagedOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* c = new (std::nothrow) Cursor;
    if (!c)
        return SQLITE_NOMEM;
    *out = &c->base;
    return SQLITE_OK;
}

int stagedClose(sqlite3_vtab_cursor* cur)
{
    delete reinterpret_cast<Cursor*>(cur);
    return SQLITE_OK;
}

int stagedFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv)
{
    auto* c = reinterpret_cast<Cursor*>(cur);
    c->copy = argc == 2 ? static_cast<StagedCopy*>(sqlite3_value_pointer(argv[0], kCopyPointerType)) : nullptr;
    c->upTo = argc == 2 ? sqlite3_value_int64(argv[1]) : 0;
    return SQLITE_OK;
}

int stagedNext(sqlite3_vtab_cursor* cur)
{
    auto* c = reinterpret_cast<Cursor*>(cur);
    const int rc = c->copy->advance();
    if (rc != SQLITE_OK) {
        sqlite3_free(cur->pVtab->zErrMsg);
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(c->copy->conn->db));
    }
    return rc;
}

int stagedEof(sqlite3_vtab_cursor* cur)
{
    const auto* c = reinterpret_cast<const Cursor*>(cur);
    return !c->copy || !c->copy->haveRow || c->copy->copied >= c->upTo || c->copy->stepSpent();
}

int stagedColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i)
{
    StagedCopy* copy = reinterpret_cast<const Cursor*>(cur)->copy;
    if (i >= copy->columns)
        return SQLITE_OK;  // Null
    // Each value by its own kind. A text or BLOB is handed over without a copy: SQLite reads it
    // into the row it inserts before the step moves the query on (stagedNext), and the query's
    // value stays as it is until then.
    sqlite3_value* v = copy->values[size_t(i)];
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, sqlite3_value_double(v));
        break;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int bytes = sqlite3_value_bytes(v);
        copy->stepBytes += bytes;
        sqlite3_result_text(ctx, text, bytes, SQLITE_STATIC);
        break;
    }
    case SQLITE_BLOB: {
        // An empty BLOB reads as a null pointer, and a null pointer handed back stores Null.
        const void* blob = sqlite3_value_blob(v);
        copy->stepBytes += sqlite3_value_bytes(v);
        if (blob)
            sqlite3_result_blob(ctx, blob, sqlite3_value_bytes(v), SQLITE_STATIC);
        else
            sqlite3_result_zeroblob(ctx, 0);
        break;
    }
    default:
        break;  // Null
    }
    return SQLITE_OK;
}

int stagedRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    *rowid = reinterpret_cast<const Cursor*>(cur)->copy->copied + 1;
    return SQLITE_OK;
}

const sqlite3_module kStagedModule = {
    0,                 // iVersion
    nullptr,           // xCreate: eponymous only
    stagedConnect,     // xConnect
    stagedBestIndex,   // xBestIndex
    stagedDisconnect,  // xDisconnect
    stagedDisconnect,  // xDestroy
    stagedOpen,        // xOpen
    stagedClose,       // xClose
    stagedFilter,      // xFilter
    stagedNext,        // xNext
    stagedEof,         // xEof
    stagedColumn,      // xColumn
    stagedRowid,       // xRowid
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

} // namespace

void registerStagedCopies(sqlite3* db) { sqlite3_create_module_v2(db, "kv_staged", &kStagedModule, nullptr, nullptr); }

void dropSnapshotTable(const std::shared_ptr<Connection>& conn, const QString& table, qint64 bytes)
{
    if (bytes <= kDropAtOnceBytes) {
        if (copyingOn(conn.get()) || !dropNow(conn->db, table))
            g_pendingDrops.push_back({conn, table, true});
        return;
    }
    g_pendingDrops.push_back({conn, table, false});
    scheduleDrops();
}

namespace {

// True when the write could change the rows the copy reads, or needs its read to end.
bool changesRowsOf(const StagedCopy& copy, sqlite3* writer, const Access& write)
{
    if (write.anyWrite || !copy.source)
        return true;
    const std::vector<TableRef>& reads = copy.source->access().reads;
    for (const TableRef& w : write.writes) {
        const bool reached = copy.conn->db == writer
                                 ? std::find(reads.begin(), reads.end(), w) != reads.end()
                                 : std::any_of(reads.begin(), reads.end(), [&](const TableRef& r) { return r.where == w.where; });
        if (reached)
            return true;
    }
    return false;
}

void finishCopies(const std::function<bool(const StagedCopy&)>& which)
{
    const std::vector<StagedCopy*> pending = g_staged;
    for (StagedCopy* copy : pending) {
        if (std::find(g_staged.begin(), g_staged.end(), copy) == g_staged.end() || !which(*copy))
            continue;  // finished meanwhile, or out of the write's reach
        if (copy->giveWay) {
            copy->stepAside();
            continue;
        }
        try {
            copy->copyUpTo(std::numeric_limits<int>::max());
        } catch (const Error&) {
            // Kept as the copy's failure: the rows it could not copy fail when they are read.
        }
    }
}

} // namespace

void finishStagedCopies()
{
    finishCopies([](const StagedCopy&) { return true; });
}

void finishStagedCopies(sqlite3* writer, const Access& write)
{
    finishCopies([&](const StagedCopy& copy) { return changesRowsOf(copy, writer, write); });
}

StagedCopy::StagedCopy(std::shared_ptr<Connection> c, const QString& into, int columnCount)
    : conn(std::move(c)), table(into), columns(columnCount)
{
    g_staged.push_back(this);
    ++g_stagedCopies;
    QStringList names;
    for (int i = 0; i < columns; ++i)
        names << QStringLiteral("c%1").arg(i);
    const QByteArray sql = QStringLiteral("INSERT INTO temp.%1 SELECT %2 FROM kv_staged(?1, ?2)")
                               .arg(quoteIdent(table), names.join(QLatin1Char(',')))
                               .toUtf8();
    if (sqlite3_prepare_v2(conn->db, sql.constData(), int(sql.size()), &insert, nullptr) != SQLITE_OK) {
        const int rc = sqlite3_extended_errcode(conn->db);
        release();
        raise(conn->db, rc, QStringLiteral("snapshot"));
    }
}

void StagedCopy::release()
{
    if (insert)
        sqlite3_finalize(insert);
    insert = nullptr;
    source.reset();
    if (!done) {
        done = true;
        g_staged.erase(std::remove(g_staged.begin(), g_staged.end(), this), g_staged.end());
        --g_stagedCopies;
        if (conn && !copyingOn(conn.get()))
            dropPending(conn.get());
    }
}

void StagedCopy::stepAside()
{
    if (done)
        return;
    gaveWay = true;
    failure = Error(err::Other, QStringLiteral("スナップショットのコピーは書き込みのために止まりました"));
    std::function<void()> told = std::move(giveWay);
    giveWay = nullptr;
    release();
    if (told)
        told();
}

void StagedCopy::takeRow()
{
    // SQLite hands out a row's values as the elements of one array of the statement, filled again
    // by the next row: they are looked up again only when that array moves.
    sqlite3_stmt* s = source->raw();
    if (columns <= 0)
        return;
    if (values.empty() || sqlite3_column_value(s, 0) != values.front()
        || sqlite3_column_value(s, columns - 1) != values.back()) {
        values.resize(size_t(columns));
        for (int i = 0; i < columns; ++i)
            values[size_t(i)] = sqlite3_column_value(s, i);
    }
}

bool StagedCopy::start()
{
    haveRow = source->step();
    if (haveRow)
        takeRow();
    return haveRow;
}

int StagedCopy::advance()
{
    ++copied;
    const int rc = sqlite3_step(source->raw());
    haveRow = rc == SQLITE_ROW;
    if (haveRow)
        takeRow();
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return SQLITE_OK;
    // Told as the query's own read tells it.
    try {
        raise(conn->db, sqlite3_extended_errcode(conn->db));
    } catch (const Error& e) {
        sourceFailure = e;
    }
    return rc;
}

void StagedCopy::copyFor(std::chrono::nanoseconds budget, qint64 bytes)
{
    limited = true;
    deadline = std::chrono::steady_clock::now() + budget;
    byteLimit = bytes;
    stepFrom = copied;
    stepBytes = 0;
    bytesAtClock = 0;
    const auto unlimit = qScopeGuard([this] { limited = false; });
    copyUpTo(std::numeric_limits<int>::max());
}

bool StagedCopy::stepSpent()
{
    if (!limited || copied == stepFrom)
        return false;  // a step copies one row at least
    if (stepBytes >= byteLimit)
        return true;
    // The clock is read every few rows, and after any row that held much.
    if (((copied - stepFrom) & 7) != 0 && stepBytes - bytesAtClock < (64 << 10))
        return false;
    bytesAtClock = stepBytes;
    return std::chrono::steady_clock::now() >= deadline;
}

void StagedCopy::copyUpTo(int n)
{
    if (done) {
        if (failure && n > copied)
            throw *failure;
        return;
    }
    if (copied < n && haveRow) {
        const int before = copied;
        const qint64 bytesBefore = stepBytes;
        // Numbers and Nulls counted at a few bytes each.
        const auto count = qScopeGuard([&] { *bytes += stepBytes - bytesBefore + qint64(copied - before) * columns * 4; });
        // One statement for the step; on its own it is one transaction (of the temporary table
        // only), inside a transaction of the caller's part of it.
        sqlite3_bind_pointer(insert, 1, this, kCopyPointerType, nullptr);
        sqlite3_bind_int64(insert, 2, n);
        const int rc = sqlite3_step(insert);
        if (rc != SQLITE_DONE) {
            std::optional<Error> e = sourceFailure;
            if (!e) {
                try {
                    raise(conn->db, sqlite3_extended_errcode(conn->db), QStringLiteral("snapshot"));
                } catch (const Error& insertFailure) {
                    e = insertFailure;
                }
            }
            sqlite3_reset(insert);
            // The failed statement's rows are not in the copy; the rows before it are.
            sqlite3_stmt* count = nullptr;
            const QByteArray sql = "SELECT count(*) FROM temp." + quoteIdent(table).toUtf8();
            if (sqlite3_prepare_v2(conn->db, sql.constData(), int(sql.size()), &count, nullptr) == SQLITE_OK
                && sqlite3_step(count) == SQLITE_ROW)
                copied = sqlite3_column_int(count, 0);
            sqlite3_finalize(count);
            failure = *e;
            release();
            throw *e;
        }
        sqlite3_reset(insert);
        if (copied == before && haveRow) {
            // The query stands on a row that the step did not take: told, never tried again.
            failure = Error(err::Other, QStringLiteral("スナップショットのコピーが進みません"));
            release();
            throw *failure;
        }
    }
    if (!haveRow)
        release();
}

} // namespace db
