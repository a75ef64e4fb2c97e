/*
 * Opens an SQLite file read-only and runs queries on it under a time limit and a stop token. The
 * constructor fills a Connection with the shown path, the deadline and the stop. It then opens the
 * file and installs a progress handler that interrupts any statement once a stop is requested or
 * the deadline passes. kindOf and query prepare through Connection::prepare and step. An
 * interruption by the stop ends them quietly, as if no more rows came, while every other failure,
 * a timeout included, goes through Connection::fail, which throws a RuntimeError naming the shown
 * path.
 */
#include "platform/Database.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"

#include <QByteArray>
#include <QUrl>

#include <sqlite3.h>

#include <mutex>

namespace fp::platform::database {

namespace {

// A Row keeps its statement as an untyped pointer; this turns it back into the SQLite type.
sqlite3_stmt* statementOf(void* statement) {
    return static_cast<sqlite3_stmt*>(statement);
}

// Maps a result code by its primary code: the low byte strips an extended code, so
// SQLITE_IOERR_READ (266) becomes SQLITE_IOERR (10) and gives DeviceIOError.
std::int32_t numberFor(int code) {
    switch (code & 0xff) {
    case SQLITE_NOMEM:
        return err::OutOfMemory;
    case SQLITE_IOERR:
        return err::DeviceIOError;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return err::PathFileAccessError;
    default: // not a database, damaged, or without the tables asked for
        return err::InvalidFileFormat;
    }
}

// The URI that opens the file read-only; immutable, SQLite takes no lock and looks for no
// journal beside it.
QByteArray uriFor(const QString& path, Opening opening) {
    // The path is percent-encoded with '/' kept, so a '?', '#' or space cannot end the file name
    // early: "/data/a b.db" opened other than AsItStands becomes "file:/data/a%20b.db?mode=ro".
    return "file:" + QUrl::toPercentEncoding(path, "/") +
           (opening == Opening::AsItStands ? "?mode=ro&immutable=1" : "?mode=ro");
}

// How many virtual-machine steps a statement takes between two looks at the clock and at the
// stop: a fraction of a millisecond.
constexpr int kProgressSteps = 1000;

// Whole seconds read as seconds, anything else in milliseconds: 5000 gives "5 seconds", 1500 gives
// "1500 ms".
QString spanText(std::chrono::milliseconds time) {
    return time.count() % 1000 == 0 ? QStringLiteral("%1 seconds").arg(time.count() / 1000)
                                    : QStringLiteral("%1 ms").arg(time.count());
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

} // namespace

// Everything the progress handler and the error reports need, kept behind a pointer so the address
// handed to SQLite stays fixed; path is the name shown in messages, and time is the limit quoted
// when the deadline passes.
struct ReadOnlyDatabase::Connection {
    sqlite3* handle = nullptr;
    QString path;
    std::chrono::milliseconds time{};
    std::chrono::steady_clock::time_point deadline;
    std::stop_token stop;
    bool timedOut = false;

    // Closes the handle together with the state its progress handler reads, so the handler never
    // sees a freed Connection; sqlite3_close_v2 on a null handle does nothing.
    ~Connection() { sqlite3_close_v2(handle); }

    // Asked by SQLite as a statement runs: non-zero interrupts it.
    static int onProgress(void* self) {
        auto* connection = static_cast<Connection*>(self);
        // The stop is checked before the clock, so a stop and a timeout at once count as a stop
        // and leave timedOut false.
        if (connection->stop.stop_requested())
            return 1;
        if (std::chrono::steady_clock::now() < connection->deadline)
            return 0;
        // Recorded so that fail reports a timeout rather than the SQLITE_INTERRUPT this produces,
        // and so that stopped does not take the interruption for a stop.
        connection->timedOut = true;
        return 1;
    }

    // A statement interrupted by a stop ends as if its caller had stopped it.
    bool stopped(int code) const { return code == SQLITE_INTERRUPT && !timedOut; }

    Statement prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        // A length of -1 reads the SQL up to its terminating zero.
        const int prepared = sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
        if (prepared != SQLITE_OK)
            fail(prepared);
        // The statement is finalized when the returned pointer goes, on every path out of the
        // caller, a throw included.
        return Statement(statement, sqlite3_finalize);
    }

    [[noreturn]] void fail(int code) const {
        // Checked first: an interruption by the deadline arrives as SQLITE_INTERRUPT, which
        // numberFor would report as an invalid file.
        if (timedOut)
            throw RuntimeError(
                err::PathFileAccessError,
                QStringLiteral("%1: %2 takes longer than %3 to read and is not read")
                    .arg(err::description(err::PathFileAccessError), path, spanText(time)));
        // A failure under the hard heap limit set by the constructor; the limit is quoted in whole
        // megabytes, rounded down.
        if ((code & 0xff) == SQLITE_NOMEM)
            throw RuntimeError(err::OutOfMemory,
                               QStringLiteral("%1: %2 needs more than %3 MB of memory to read and "
                                              "is not read")
                                   .arg(err::description(err::OutOfMemory), path)
                                   .arg(kDatabaseHeapBytes / (1024 * 1024)));
        // With a handle, SQLite's last message for it is the more specific; without one, only the
        // code can be described.
        const QString reason = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                      : QString::fromUtf8(sqlite3_errstr(code));
        throw RuntimeError(
            numberFor(code),
            QStringLiteral("%1: %2 (%3)").arg(err::description(numberFor(code)), path, reason));
    }
};

bool Row::isNull(int column) const {
    return sqlite3_column_type(statementOf(m_statement), column) == SQLITE_NULL;
}

qint64 Row::integer(int column) const {
    return sqlite3_column_int64(statementOf(m_statement), column);
}

QString Row::text(int column) const {
    sqlite3_stmt* statement = statementOf(m_statement);
    // The text is read before the byte count so that the count is that of the UTF-8 text; a NULL
    // column gives a null pointer and so an empty QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// The length in bytes of a text or blob value.
qint64 Row::bytes(int column) const {
    return sqlite3_column_bytes(statementOf(m_statement), column);
}

ReadOnlyDatabase::ReadOnlyDatabase(const QString& path, const QString& shownAs,
                                   std::chrono::milliseconds time, std::stop_token stop,
                                   Opening opening)
    : m_connection(new Connection) {
    // The heap limit holds for the whole process, so only the first database opened sets it.
    static std::once_flag heapBounded;
    std::call_once(heapBounded, [] { sqlite3_hard_heap_limit64(kDatabaseHeapBytes); });
    // An empty shownAs makes the messages name the real path.
    m_connection->path = shownAs.isEmpty() ? path : shownAs;
    m_connection->time = time;
    // The deadline is fixed before the open, so opening, setup and every later statement share one
    // time budget.
    m_connection->deadline = std::chrono::steady_clock::now() + time;
    m_connection->stop = std::move(stop);
    const int opened =
        sqlite3_open_v2(uriFor(path, opening).constData(), &m_connection->handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    // fail throws here; m_connection still owns the Connection, whose destructor closes whatever
    // handle the open left.
    if (opened != SQLITE_OK)
        m_connection->fail(opened);
    // A file made elsewhere: its views and triggers may not call functions with side effects.
    sqlite3_db_config(m_connection->handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_connection->handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // The handler receives the Connection's address and runs every kProgressSteps virtual-machine
    // steps of any statement on this handle.
    sqlite3_progress_handler(m_connection->handle, kProgressSteps, &Connection::onProgress,
                             m_connection.get());
    // Sorting and temporary indexes stay in memory, within the bound above, never in files.
    const int temporary =
        sqlite3_exec(m_connection->handle, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    if (temporary != SQLITE_OK)
        m_connection->fail(temporary);
}

ReadOnlyDatabase::~ReadOnlyDatabase() = default;

// Returns the type SQLite lists for the main-schema table or view of that name, matched regardless
// of case (such as "table" or "view"). It returns an empty string when there is none or when the
// stop interrupted the lookup.
QString ReadOnlyDatabase::kindOf(const char* name) {
    const Statement statement = m_connection->prepare(
        "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = ?1 COLLATE NOCASE");
    // SQLITE_STATIC leaves name uncopied, which holds because the statement is stepped and freed
    // before this returns.
    sqlite3_bind_text(statement.get(), 1, name, -1, SQLITE_STATIC);
    const int stepped = sqlite3_step(statement.get());
    if (stepped == SQLITE_DONE || m_connection->stopped(stepped))
        return {};
    if (stepped != SQLITE_ROW)
        m_connection->fail(stepped);
    return Row(statement.get()).text(0);
}

// Steps sql row by row, handing each row to row until it returns false, the rows run out or the
// stop interrupts; any other outcome throws through fail.
void ReadOnlyDatabase::query(const char* sql, const std::function<bool(const Row&)>& row) {
    const Statement statement = m_connection->prepare(sql);
    // One Row serves every step and reads whatever row the statement stands on, so it must not be
    // kept past the callback.
    const Row current(statement.get());
    for (;;) {
        const int stepped = sqlite3_step(statement.get());
        if (stepped == SQLITE_DONE || m_connection->stopped(stepped))
            return;
        if (stepped != SQLITE_ROW)
            m_connection->fail(stepped);
        if (!row(current))
            return;
    }
}

} // namespace fp::platform::database
