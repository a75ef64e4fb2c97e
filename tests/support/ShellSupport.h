#pragma once

#include "platform/FileDialogs.h"
#include "platform/RuntimeError.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <optional>
#include <ostream>
#include <stdexcept>

// Failed expectations show texts readably, NULs as "\0".
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << QString(text).replace(QChar(0), QStringLiteral("\\0")).toStdString() << '"';
}

namespace fp::test {

// Answers every file and folder dialog with `answer` (empty: cancelled) and records what it
// was asked. A set `failure` is thrown instead of answering.
class FakeFileDialogs final : public platform::IFileDialogs {
public:
    FakeFileDialogs() : m_scope(*this) {}

    QStringList openFiles(const platform::FileDialogSetup& setup) override {
        ++opens;
        return record(setup);
    }
    QString saveFile(const platform::FileDialogSetup& setup) override {
        ++saves;
        return record(setup).value(0);
    }
    QString browseForFolder(platform::WindowHandle, const QString& title,
                            const QString& startFolder) override {
        browseTitle = title;
        browseStart = startFolder;
        throwIfFailing();
        return answer.value(0);
    }

    QStringList answer;
    std::optional<RuntimeError> failure;
    QList<platform::FileDialogSetup> setups;
    int opens = 0;
    int saves = 0;
    QString browseTitle;
    QString browseStart;

private:
    QStringList record(const platform::FileDialogSetup& setup) {
        setups.append(setup);
        throwIfFailing();
        return answer;
    }
    void throwIfFailing() const {
        if (failure)
            throw *failure;
    }

    platform::ScopedService<platform::IFileDialogs> m_scope;
};

// Writes an executable shell script.
inline void writeScript(const QString& path, const QByteArray& body) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write("#!/bin/sh\n" + body) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits until a file appears, looking every 10 ms, for at most five seconds.
inline bool waitForFile(const QString& path) {
    const QDeadlineTimer deadline(5000);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The lines of a text file, without the last line's end.
inline QStringList lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// Puts a folder first on PATH (or makes it the whole PATH) for the life of the object.
class ScopedPath {
public:
    enum Mode { Prepend, Only };
    ScopedPath(const QString& folder, Mode mode) : m_previous(qgetenv("PATH")) {
        const QByteArray first = QFile::encodeName(folder);
        qputenv("PATH", mode == Only ? first : first + ':' + m_previous);
    }
    ~ScopedPath() { qputenv("PATH", m_previous); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    QByteArray m_previous;
};

// A stand-in for the desktop's opener, first on PATH: it writes its arguments, one a line,
// to `record()`, all at once when it is done, and ends with `exitStatus`.
class FakeOpener {
public:
    explicit FakeOpener(const QString& sandbox, int exitStatus = 0)
        : m_bin(madeFolder(sandbox + QStringLiteral("/bin"))),
          m_record(sandbox + QStringLiteral("/opened")), m_path(m_bin, ScopedPath::Prepend) {
        const QByteArray record = QFile::encodeName(m_record);
        writeScript(m_bin + QStringLiteral("/xdg-open"),
                    "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" + record +
                        ".part'\nmv '" + record + ".part' '" + record + "'\nexit " +
                        QByteArray::number(exitStatus) + "\n");
    }

    QString record() const { return m_record; }
    // The arguments the opener was started with, once it has run.
    QStringList arguments() const {
        return waitForFile(m_record) ? lines(m_record) : QStringList();
    }

private:
    static QString madeFolder(const QString& path) {
        QDir().mkpath(path);
        return path;
    }

    QString m_bin;
    QString m_record;
    ScopedPath m_path;
};

} // namespace fp::test
