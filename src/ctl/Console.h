#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdio>

namespace fp::ctl {

// The terminal, or whatever a script connected: results on the standard output, errors and
// questions on the standard error, answers from the standard input.
class Console {
public:
    Console(std::FILE* out, std::FILE* err, std::FILE* in) : m_out(out), m_err(err), m_in(in) {}

    // Bytes as they are; a line of text with its line end.
    void write(QByteArrayView bytes);
    void print(const QString& line) { write(line.toUtf8() + '\n'); }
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
