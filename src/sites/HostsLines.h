#pragma once

#include "sites/LineBreaks.h"

#include <QByteArrayView>

namespace fp::sites {

// The bytes of a line end ("" for None).
inline QByteArrayView lineEndBytes(LineEnd end) {
    switch (end) {
    case LineEnd::Lf:
        return "\n";
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::None:
        break;
    }
    return {};
}

// Finds the first line end of content that arrives in pieces; only the bytes up to it are
// looked at.
class FirstLineEnd {
public:
    void feed(QByteArrayView bytes) {
        if (m_found != LineEnd::None || bytes.isEmpty())
            return;
        if (m_crPending) {
            m_found = bytes[0] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
            return;
        }
        const auto end =
            std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\n' || c == '\r'; });
        if (end == bytes.end())
            return;
        if (*end == '\n')
            m_found = LineEnd::Lf;
        else if (end + 1 == bytes.end())
            m_crPending = true;
        else
            m_found = end[1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    // The line end found; None when the content fed so far has none.
    LineEnd found() const {
        return m_crPending && m_found == LineEnd::None ? LineEnd::Cr : m_found;
    }

private:
    LineEnd m_found = LineEnd::None;
    bool m_crPending = false; // the content fed so far ends in its first CR
};

// The first line end of the content; None when it has none.
inline LineEnd firstLineEnd(QByteArrayView content) {
    FirstLineEnd first;
    first.feed(content);
    return first.found();
}

} // namespace fp::sites
