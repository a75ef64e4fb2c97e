#include "platform/Database.h"

#include "platform/ErrorNumbers.h"
#include "platform/RuntimeError.h"

#include <QByteArray>
#include <QUrl>

#include <sqlite3.h>

namespace fp::platform::database {

namespace {

sqlite3_stmt* statementOf(void* statement) {
    return static_cast<sqlite3_stmt*>(statement);
}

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

// The URI that opens the file read-only and immutable: SQLite then takes no lock and looks for
// no journal beside it.
QByteArray immutableUri(const QString& path) {
    return "file:" + QUrl::toPercentEncoding(path, "/") + "?mode=ro&immutable=1";
}

} // namespace

struct ReadOnlyDatabase::Connection {
    sqlite3* handle = nullptr;
    QString path;

    ~Connection() { sqlite3_close_v2(handle); }

    [[noreturn]] void fail(int code) const {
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
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

qint64 Row::bytes(int column) const {
    return sqlite3_column_bytes(statementOf(m_statement), column);
}

ReadOnlyDatabase::ReadOnlyDatabase(const QString& path, const QString& shownAs)
    : m_connection(new Connection) {
    m_connection->path = shownAs.isEmpty() ? path : shownAs;
    const int opened =
        sqlite3_open_v2(immutableUri(path).constData(), &m_connection->handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK)
        m_connection->fail(opened);
    // A file made elsewhere: its views and triggers may not call functions with side effects.
    sqlite3_db_config(m_connection->handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_connection->handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

ReadOnlyDatabase::~ReadOnlyDatabase() = default;

void ReadOnlyDatabase::query(const char* sql, const std::function<bool(const Row&)>& row) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(m_connection->handle, sql, -1, &statement, nullptr);
    if (prepared != SQLITE_OK)
        m_connection->fail(prepared);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalizer(statement,
                                                                          sqlite3_finalize);
    const Row current(statement);
    for (;;) {
        const int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_DONE)
            return;
        if (stepped != SQLITE_ROW)
            m_connection->fail(stepped);
        if (!row(current))
            return;
    }
}

} // namespace fp::platform::database
