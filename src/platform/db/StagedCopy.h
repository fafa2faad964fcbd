#pragma once
// Internal to the engine: the copy of a snapshot made in steps.
//
// Its query stands on the next row to copy, in a read that stays open (so it reads the rows as
// they were at the opening) until every row is copied. A step is one INSERT ... SELECT from the
// open query itself, through the virtual table "kv_staged", with one statement prepared for the
// whole copy: a row costs what it costs in a plain CREATE TABLE ... AS SELECT and the hand-over
// of its values through the virtual table (one call each, no copy), not a statement run of its
// own.

#include "platform/db/Connection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

// Most columns a copy in steps takes; a wider query is copied whole at its opening.
inline constexpr int kStagedColumns = 500;

// Gives a new connection the virtual table the steps read through.
void registerStagedCopies(sqlite3* db);

// Drops a snapshot's temporary table. A small one (bytes, as its copy counted them, up to about
// a megabyte; -1: a copy made whole at the opening) goes now, or when the copies under way on its
// connection are done (SQLite drops no table while a read of the connection is open, and finishing
// the copies for it would make an order change copy its new snapshot whole, at once). A larger
// one is emptied in steps of a few milliseconds from the event loop, since SQLite drops a table
// in one go that takes as long as reading it, and the empty table is dropped after.
void dropSnapshotTable(const std::shared_ptr<Connection>& conn, const QString& table, qint64 bytes);
// Empties the tables left to drop on a connection for about budget; true while some are left.
bool dropSnapshotTablesFor(const std::shared_ptr<Connection>& conn, std::chrono::nanoseconds budget);
// True while tables of the connection are left to empty; how many.
bool droppingSnapshotTables(const Connection* conn);
int snapshotTablesToEmpty(const Connection* conn);

struct StagedCopy {
    std::shared_ptr<Connection> conn;  // first: it goes last
    std::unique_ptr<Stmt> source;
    sqlite3_stmt* insert = nullptr;
    QString table;  // the temporary table copied into, its rows numbered 1, 2, ... in the query's order
    int columns = 0;
    int copied = 0;
    int total = 0;  // the rows counted at the opening; the copy itself ends where the query ends
    bool haveRow = false;  // the query stands on a row not copied yet
    bool done = false;
    // Set: a write that would finish the copy ends it where it stands instead (its read ends at
    // once, the rows copied stay) and then calls this. The rows not copied fail when read.
    std::function<void()> giveWay;
    bool gaveWay = false;
    // Bytes of values copied, counted for the table's drop; shared with the table.
    std::shared_ptr<qint64> bytes = std::make_shared<qint64>(0);
    std::optional<Error> failure;
    std::optional<Error> sourceFailure;  // the query's own failure in the step under way

    // Prepares the step into table (made, with the query's columns) for a query of that many
    // columns; the query is then set up by the caller and stepped onto its first row by start().
    StagedCopy(std::shared_ptr<Connection> c, const QString& table, int columns);
    ~StagedCopy() { release(); }
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    std::vector<sqlite3_value*> values;  // the query's values of the row it stands on

    void release();
    // Ends the copy for a write that needs the book (see giveWay).
    void stepAside();
    // Steps the query onto its first row; false when it has none.
    bool start();
    // Copies the rows up to position n (exclusive); rows past the copy of a failed one fail.
    void copyUpTo(int n);
    // Copies rows until the step has taken about budget, or has copied that many bytes of texts
    // and binary values, or the query ends; one row at least.
    void copyFor(std::chrono::nanoseconds budget, qint64 bytes);
    // True when a step cut by copyFor has done its share (asked before each row after its first).
    bool stepSpent();
    // The step's read moves on: the row it stood on is in the copy. SQLite's result code.
    int advance();
    // What a step has copied of texts and binary values, counted as they are handed over.
    qint64 stepBytes = 0;

private:
    void takeRow();

    bool limited = false;  // the step under way is cut by copyFor's limits
    std::chrono::steady_clock::time_point deadline;
    qint64 byteLimit = 0;
    int stepFrom = 0;        // copied when the step began
    qint64 bytesAtClock = 0; // stepBytes when the clock was last read
};

} // namespace db
