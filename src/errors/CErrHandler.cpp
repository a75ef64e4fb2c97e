/*
 * Keeps a bounded stack of procedure names, and on an error it records the current failure and
 * writes a log of it, with an optional message box. Push() and Pop() move a signed 16-bit pointer
 * over storage that holds the capacity plus three slots; Push() can also append each name to a
 * trace file. HandleError() copies the current error and the innermost procedure, lets a
 * BeforeHandlerCalled slot cancel the report, then writes the log and shows the message. One
 * handler is reachable through ErrorHandler() while an ErrorHandlerLifetime owns it.
 */
#include "errors/CErrHandler.h"

#include "AppIdentity.h"
#include "errors/CurrentError.h"
#include "platform/ErrorNumbers.h"
#include "platform/LogText.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QLocale>

namespace fp {

namespace {

// This stays null until an ErrorHandlerLifetime is built, so ErrorHandler() can return null.
CErrHandler* g_errorHandler = nullptr;

// The message and the log both use CR LF line ends, whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");

// The variant type code by which a refused Destination value is named (9 for an object).
int variantTypeCode(const QVariant& value) {
    // Int and Long share one code, as do Date and DateTime, and the two list types. Any type not
    // listed gets 9 if it converts to QObject*, and 12 otherwise.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Nullptr:
        return 1;
    case QMetaType::Short:
        return 2;
    case QMetaType::Int:
    case QMetaType::Long:
        return 3;
    case QMetaType::Float:
        return 4;
    case QMetaType::Double:
        return 5;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return 7;
    case QMetaType::QString:
        return 8;
    case QMetaType::Bool:
        return 11;
    case QMetaType::UChar:
        return 17;
    case QMetaType::QByteArray:
        return 8192 + 17;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return 8192 + 12;
    default:
        return value.canConvert<QObject*>() ? 9 : 12;
    }
}

// The general date format: short date, a blank, long time (without a time zone).
QString generalDateTime(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // With a format like "HH:mm:ss t", removing the zone letter leaves a trailing blank, which
    // trimmed() then drops.
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

QString twoDigits(int position) {
    // The field width is a minimum only: 3 gives "03", and 100 stays "100".
    return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

} // namespace

// The storage follows the rule that setMaxProcStackItems applies: capacity plus three slots.
CErrHandler::CErrHandler(QObject* parent)
    : QObject(parent),
      m_destination(platform::joinPath(platform::programFolder(), QStringLiteral("Errors.Log"))),
      m_procStack(static_cast<size_t>(m_maxProcStackItems) + 3) {}

CErrHandler::~CErrHandler() = default;

void CErrHandler::setDestination(const QVariant& value) {
    // Only a string value is accepted, even if another type would convert; an Int, for example, is
    // refused with "Invalid object type: 3".
    if (value.typeId() != QMetaType::QString)
        throw RuntimeError(err::InvalidObjectType, QStringLiteral("Invalid object type: ") +
                                                       QString::number(variantTypeCode(value)));
    m_destination = value.toString();
}

void CErrHandler::setMaxProcStackItems(std::int16_t capacity) {
    // The upper position (capacity + 2) must fit its 16 bits. Everything is checked and the
    // new storage made before anything changes, so a refused capacity leaves the stack whole.
    const int wanted = std::max<int>(capacity, 0);
    // For example, a capacity of 10 gives an upper position of 12 and 13 slots. The largest
    // capacity accepted is 32765, since 32766 would need position 32768.
    const int upper = wanted + 2;
    if (upper > std::numeric_limits<std::int16_t>::max())
        throw err::error(err::Overflow);
    std::vector<QString> storage(static_cast<size_t>(upper) + 1);
    // An accepted capacity replaces the storage with empty slots, so the names held until now are
    // dropped.
    m_procStack.swap(storage);
    m_maxProcStackItems = static_cast<std::int16_t>(wanted);
    m_upperPosition = static_cast<std::int16_t>(upper);
}

void CErrHandler::setTraceExecution(bool on) {
    // Turning tracing off only clears the flag; Push() tests it before each write.
    m_traceExecution = on;
    if (!on)
        return;
    m_tracePath = platform::joinPath(platform::programFolder(), QStringLiteral("Trace.log"));
    // A stale trace that cannot be removed is ignored, and the creation below reports the problem
    // if it fails too.
    try {
        platform::files::removeIfExists(m_tracePath);
    } catch (const RuntimeError&) {
    }
    try {
        m_traceFile = platform::files::FileHandle::create(m_tracePath);
    } catch (const RuntimeError& failure) {
        // The same plain box as the adapters' failures: the trace is no procedure of its own.
        platform::messageBox().show(
            QStringLiteral("TraceExecution"),
            QStringLiteral("Error: %1. %2").arg(failure.number()).arg(failure.description()),
            platform::MessageIcon::None, platform::MessageButtons::Ok);
    }
}

// The pointer saturates at the 16-bit maximum instead of wrapping, and trace write failures are
// swallowed.
void CErrHandler::Push(const QString& name) {
    // The pointer may pass the storage; names beyond its last position are not kept.
    if (m_stackPointer < std::numeric_limits<std::int16_t>::max())
        ++m_stackPointer;
    if (m_stackPointer >= 0 && static_cast<size_t>(m_stackPointer) < m_procStack.size())
        m_procStack[static_cast<size_t>(m_stackPointer)] = name;
    if (m_traceExecution && m_traceFile.isOpen()) {
        try {
            m_traceFile.write((name + kCrLf).toUtf8());
        } catch (const RuntimeError&) {
        }
    }
}

void CErrHandler::Pop() {
    if (m_stackPointer >= 0 && m_stackPointer <= m_maxProcStackItems &&
        static_cast<size_t>(m_stackPointer) < m_procStack.size())
        m_procStack[static_cast<size_t>(m_stackPointer)].clear();
    // The pointer stops at 0, so extra calls to Pop() cannot drive it negative.
    if (m_stackPointer > 0)
        --m_stackPointer;
}

QString CErrHandler::stackEntry(int position) const {
    // A position outside the storage reads as an empty name, which is what innermostProcedure()
    // gives once the pointer has passed the storage.
    if (position < 0 || position >= static_cast<int>(m_procStack.size()))
        return {};
    return m_procStack[static_cast<size_t>(position)];
}

QString CErrHandler::innermostProcedure() const {
    return stackEntry(m_stackPointer);
}

void CErrHandler::HandleError() {
    const CurrentError& failure = currentError();
    m_errorNumber = failure.number;
    m_errorDescription = failure.description;
    m_statementNumber = failure.statement;
    m_errorProcedure = innermostProcedure();
    if (m_title.isEmpty())
        m_title = app::title();

    bool cancel = false;
    // A directly connected slot can set cancel to skip the log, the message and
    // AfterHandlerCalled; the error fields above are already filled by then.
    emit BeforeHandlerCalled(cancel);
    if (cancel)
        return;

    // writeLog() may throw on its removal or its append.
    try {
        writeLog();
    } catch (...) {
        // A log that cannot be written leaves no trace and does not stop the report.
    }

    if (m_displayMsgOnError) {
        platform::messageBox().beep();
        platform::messageBox().show(m_title, messageText(), platform::MessageIcon::Critical,
                                    platform::MessageButtons::Ok);
    }
    emit AfterHandlerCalled();
}

QString CErrHandler::messageText() const {
    return QStringLiteral("The following error has occurred in procedure: ") + kCrLf +
           m_errorProcedure + QStringLiteral(" on line ") + QString::number(m_statementNumber) +
           kCrLf + QStringLiteral("Error (") + QString::number(m_errorNumber) +
           QStringLiteral(") ") + m_errorDescription;
}

// Every text from outside (a failure's description, a name, a folder) is escaped, so that none
// can add a line of its own to the log, and names are bounded.
void CErrHandler::writeLog() const {
    using platform::escapeControls;
    using platform::logField;
    QStringList lines;
    lines << m_title + QStringLiteral(" Application Error Information")
          << QString(36, QLatin1Char('='))
          << QStringLiteral("Current Time   : ") + generalDateTime(QDateTime::currentDateTime())
          << QStringLiteral("Error String   : ") + escapeControls(m_errorDescription.left(255))
          << QStringLiteral("Error Number   : ") + QString::number(m_errorNumber)
          << QStringLiteral("Error Line     : ") + QString::number(m_statementNumber)
          << QStringLiteral("Error Procedure: ") + logField(m_errorProcedure) << QString()
          << QStringLiteral("Procedure Stack") << QString(15, QLatin1Char('-'));
    for (size_t position = 0; position < m_procStack.size(); ++position) {
        const QString& entry = m_procStack[position];
        if (!entry.isEmpty())
            lines << twoDigits(static_cast<int>(position)) +
                         QString(2 * static_cast<int>(position), QLatin1Char(' ')) +
                         logField(entry);
    }
    lines << QString();
    if (m_includeExpandedInfo) {
        lines << QString() << QStringLiteral("Additional Information")
              << QString(22, QLatin1Char('-'))
              << QStringLiteral("Current Directory: ") +
                     escapeControls(platform::currentDirectory())
              << QStringLiteral("App Title: ") + app::title()
              << QStringLiteral("App CompanyName: ") + app::companyName()
              << QStringLiteral("App Major: ") + QString::number(app::versionMajor)
              << QStringLiteral("App Minor: ") + QString::number(app::versionMinor)
              << QStringLiteral("App Revision: ") + QString::number(app::versionRevision)
              << QStringLiteral("App Path: ") + escapeControls(platform::programFolder())
              << QStringLiteral("App ProductName: ") + app::productName();
    }
    // The old log is removed first, so the file only ever holds the latest error.
    platform::files::removeIfExists(m_destination);
    platform::files::append(m_destination, (lines.join(kCrLf) + kCrLf).toUtf8());
}

bool CErrHandler::ClearLog() {
    try {
        platform::files::removeIfExists(m_destination);
    } catch (const RuntimeError&) {
        // A deletion that fails is ignored.
    }
    // The result is always true, even when the deletion failed.
    return true;
}

CErrHandler* ErrorHandler() {
    return g_errorHandler;
}

ErrorHandlerLifetime::ErrorHandlerLifetime() : m_handler(new CErrHandler) {
    g_errorHandler = m_handler;
}

ErrorHandlerLifetime::~ErrorHandlerLifetime() {
    release();
}

void ErrorHandlerLifetime::release() {
    // The global is cleared only if it still points at this handler. Calling release() a second
    // time deletes null and leaves the global alone.
    if (g_errorHandler == m_handler)
        g_errorHandler = nullptr;
    delete m_handler;
    m_handler = nullptr;
}

} // namespace fp

#include "moc_CErrHandler.cpp"
