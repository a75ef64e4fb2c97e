#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

// SQLite database files read as they stand, for another program's data such as a browser's
// bookmarks.
namespace fp::platform::database {

// One row of a result, valid during the call that hands it on. Columns count from 0.
class Row {
public:
    explicit Row(void* statement) : m_statement(statement) {}

    bool isNull(int column) const;
    qint64 integer(int column) const; // 0 for NULL
    QString text(int column) const;   // the empty text for NULL; UTF-8 decoded
    // The size in bytes of a text column, known before it is decoded.
    qint64 bytes(int column) const;

private:
    void* m_statement;
};

// The most memory SQLite may take in this program, which uses it only to read other programs'
// databases: past it a statement fails as out of memory (7).
inline constexpr qint64 kDatabaseHeapBytes = 64LL * 1024 * 1024;

// How a database file is opened for reading.
enum class Opening {
    // As a file that nothing changes: no lock is taken and no journal is read, so a program
    // that holds the database locked (a running browser) is neither waited for nor disturbed.
    AsItStands,
    // As the program's own private copy: SQLite applies the write-ahead log beside it (the
    // "-wal" file) and may keep its index and locks there, which nobody else shares.
    OwnCopy,
};

// A database opened read-only, as `Opening` says. The schema's own functions and triggers are not
// trusted, temporary data is kept in memory (within kDatabaseHeapBytes), and everything done on the
// connection must end within the time given when it was opened. Failures are fp::RuntimeError
// naming the path: 321 for a file that is not a database, is damaged or lacks what a query asks
// for; 7 out of memory; 57 a read error; 75 a file that cannot be opened, or a statement still
// running when the time is up.
class ReadOnlyDatabase {
public:
    // `shownAs` names the file in failures (the path when empty). Once `stop` is requested, a
    // statement under way ends early, as if its `row` had stopped it.
    ReadOnlyDatabase(const QString& path, const QString& shownAs, std::chrono::milliseconds time,
                     std::stop_token stop = {}, Opening opening = Opening::AsItStands);
    ~ReadOnlyDatabase();
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    // What the database holds under a name, as SQLite understood its schema: "table" for a
    // table of its own, else "view", "virtual" (a virtual table) or "shadow" (a virtual
    // table's own), whose rows may come from anywhere; empty for nothing.
    QString kindOf(const char* name);

    // Runs one statement and hands on each row of its result in turn; `row` returns false to
    // stop early.
    void query(const char* sql, const std::function<bool(const Row&)>& row);

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace fp::platform::database
