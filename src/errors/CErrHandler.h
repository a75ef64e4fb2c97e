#pragma once

#include "platform/Files.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace fp {

// The program's error reporter: a stack of procedure names, the error log of the latest
// failure, the message box, and an optional trace of every procedure entered.
class CErrHandler final : public QObject {
    Q_OBJECT
public:
    explicit CErrHandler(QObject* parent = nullptr);
    ~CErrHandler() override;

    QString Destination() const { return m_destination; }
    // Accepts text only; anything else fails with 0x800403E8 "Invalid object type: <code>".
    void setDestination(const QVariant& value);

    bool DisplayMsgOnError() const { return m_displayMsgOnError; }
    void setDisplayMsgOnError(bool on) { m_displayMsgOnError = on; }

    bool IncludeExpandedInfo() const { return m_includeExpandedInfo; }
    void setIncludeExpandedInfo(bool on) { m_includeExpandedInfo = on; }

    std::int16_t MaxProcStackItems() const { return m_maxProcStackItems; }
    void setMaxProcStackItems(std::int16_t capacity);

    bool TraceExecution() const { return m_traceExecution; }
    void setTraceExecution(bool on);

    void Push(const QString& name);
    void Pop();
    // Reports the current failure (number, description, statement) in the innermost procedure.
    void HandleError();
    bool ClearLog();

    // The stack as it stands: the pointer and the entry at a position (for tests and the log).
    std::int16_t stackPointer() const { return m_stackPointer; }
    QString stackEntry(int position) const;

signals:
    void BeforeHandlerCalled(bool& Cancel);
    void AfterHandlerCalled();

private:
    void writeLog() const;
    QString innermostProcedure() const;
    QString messageText() const;

    std::int16_t m_maxProcStackItems = 100;
    bool m_includeExpandedInfo = true;
    bool m_displayMsgOnError = true;
    bool m_traceExecution = false;
    std::int32_t m_errorNumber = 0;
    std::int32_t m_statementNumber = 0;
    QString m_errorDescription;
    QString m_errorProcedure;
    QString m_title;
    QString m_destination;
    std::vector<QString> m_procStack;
    std::int16_t m_stackPointer = 0;
    std::int16_t m_upperPosition = 102;
    QString m_tracePath;
    platform::files::FileHandle m_traceFile;
};

// The ErrorHandler: the process's one instance, alive from start-up to the main window's
// unload. Created and released by ErrorHandlerLifetime.
CErrHandler* ErrorHandler();

class ErrorHandlerLifetime {
public:
    ErrorHandlerLifetime();
    ~ErrorHandlerLifetime();
    ErrorHandlerLifetime(const ErrorHandlerLifetime&) = delete;
    ErrorHandlerLifetime& operator=(const ErrorHandlerLifetime&) = delete;
    CErrHandler& handler() { return *m_handler; }
    // Releases the instance early (the last step of the main window's unload).
    void release();

private:
    CErrHandler* m_handler;
};

} // namespace fp
