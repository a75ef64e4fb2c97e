#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace fp::ctl {

// The terminal, or whatever a script connected: results on the standard output, errors and
// questions on the standard error, answers from the standard input.
class Console {
public:
    Console(std::FILE* out, std::FILE* err, std::FILE* in) : m_out(out), m_err(err), m_in(in) {}

    void print(const QByteArray& bytes);
    void print(const QString& line) { print(line.toUtf8() + '\n'); }
    // "fleetpathctl: TEXT" on the standard error.
    void error(const QString& text);
    // Asks on the standard error and reads a line; true only for an answer that starts with
    // "y" (an empty answer or the end of the input is No).
    bool confirm(const QString& question);

private:
    std::FILE* m_out;
    std::FILE* m_err;
    std::FILE* m_in;
};

} // namespace fp::ctl
