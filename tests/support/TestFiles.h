#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringEncoder>

// File contents and file checks that several tests and benchmarks need.
namespace fp::test {

// The text in UTF-16 little-endian with its byte-order mark, as Windows' registry editor
// exports it.
inline QByteArray utf16WithMark(const QByteArray& utf8) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(QString::fromUtf8(utf8)));
}

// True when nobody may write the file: the program's read-only attribute.
inline bool isReadOnly(const QString& path) {
    return (QFileInfo(path).permissions() &
            (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) == 0;
}

// A hosts file of `lines` lines as ad-block lists make them large.
enum class LargeHosts {
    Entries, // every line a SiteEntry of the program's, each one site
    Mixed,   // comment lines, "0.0.0.0 <name>" lines and SiteEntries mixed
};
inline QByteArray largeHostsFile(int lines, LargeHosts kind) {
    QByteArray content;
    content.reserve(static_cast<qsizetype>(lines) * 56);
    for (int i = 0; i < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (kind == LargeHosts::Mixed && i % 50 == 0)
            content += "# block list section " + n + "\r\n";
        else if (kind == LargeHosts::Mixed && i % 3 == 0)
            content += "0.0.0.0 ads" + n + ".tracker.example\n";
        else
            content += "10.0." + QByteArray::number(i / 256 % 256) + '.' +
                       QByteArray::number(i % 256) + "\tsite" + n + ".example.com\t#Site " + n +
                       " - Ombrel Fleetpath\r\n";
    }
    return content;
}

} // namespace fp::test
