#pragma once

#include "errors/CErrHandler.h"
#include "errors/CurrentError.h"
#include "errors/Refusal.h"
#include "platform/Elevation.h"
#include "platform/ErrorNumbers.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace fp {

// The procedure convention in one object: it pushes the procedure's name as statement 100,
// keeps the statement number the body has reached, pops exactly once however the procedure
// leaves, and turns a failure in the body into a report:
//
//     Procedure proc(QStringLiteral("frmMain Save_Urls"));
//     proc.run([&] {
//         proc.at(110);
//         ...
//     }, [&] { /* release what the body holds */ });
class Procedure {
public:
    explicit Procedure(QString name) : m_name(std::move(name)) {
        if (CErrHandler* handler = ErrorHandler())
            handler->Push(m_name);
    }
    ~Procedure() {
        if (CErrHandler* handler = ErrorHandler())
            handler->Pop();
    }
    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

    // Records the number of the statement about to run.
    void at(std::int32_t statement) { m_statement = statement; }
    std::int32_t statement() const { return m_statement; }

    // Runs the body; a failure releases, is reported, and the procedure leaves normally.
    // A refusal of the user's releases and is told, not reported. True when the body
    // completed.
    template <class Body, class Release> bool run(Body&& body, Release&& release) {
        try {
            body();
            return true;
        } catch (const platform::ElevationRefused& refused) {
            releaseQuietly(release);
            tellRefusal(refused.description());
        } catch (...) {
            const RuntimeError failure = err::currentFailure();
            report(failure.number(), failure.description(), release);
        }
        return false;
    }

    template <class Body> bool run(Body&& body) {
        return run(std::forward<Body>(body), [] {});
    }

private:
    template <class Release> static void releaseQuietly(Release& release) {
        try {
            release();
        } catch (...) {
            // Releasing is best effort; the report of the first failure matters.
        }
    }

    template <class Release>
    void report(std::int32_t number, const QString& description, Release& release) {
        setCurrentError({number, description, m_statement});
        releaseQuietly(release);
        if (CErrHandler* handler = ErrorHandler())
            handler->HandleError();
    }

    QString m_name;
    std::int32_t m_statement = 100;
};

} // namespace fp
