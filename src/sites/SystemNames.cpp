#include "sites/SystemNames.h"

#include "sites/SiteEntry.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace fp::sites {

namespace {

// 127.0.0.0/8 in dotted form, or ::1 in any of its spellings.
bool isLoopBack(const QString& address) {
    static const QRegularExpression ipv4(QStringLiteral(
        "^127\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)(\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)){2}$"));
    static const QRegularExpression ipv6(
        QStringLiteral("^(?:(?:0{1,4}:){7}|(?:(?:0{1,4}:){0,5}0{1,4})?::)0{0,3}1$"),
        QRegularExpression::CaseInsensitiveOption);
    return ipv4.match(address).hasMatch() || ipv6.match(address).hasMatch();
}

bool isLocalhostStyle(const QString& name) {
    static const QString kNames[] = {
        QStringLiteral("localhost"),     QStringLiteral("localhost.localdomain"),
        QStringLiteral("localhost4"),    QStringLiteral("localhost6"),
        QStringLiteral("ip6-localhost"), QStringLiteral("ip6-loopback"),
    };
    for (const QString& known : kNames)
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return name.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive);
}

bool isMachineName(const QString& name, const QString& machine) {
    return !machine.isEmpty() && (name.compare(machine, Qt::CaseInsensitive) == 0 ||
                                  name.startsWith(machine + QLatin1Char('.'), Qt::CaseInsensitive));
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first byte after the line's blanks, or nothing for a blank line.
std::optional<char> firstAfterBlanks(QByteArrayView line) {
    for (const char c : line)
        if (!isBlank(c))
            return c;
    return std::nullopt;
}

// The blank-separated fields of a line before its comment.
QStringList fieldsOf(QByteArrayView line) {
    QString text = QString::fromUtf8(line);
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.truncate(hash);
    return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

bool mayStartLoopBackLine(char firstByte) {
    // A loop-back address begins with "127." or, as ::1 in any spelling, with "0" or ":"; a
    // byte beyond ASCII may begin a blank of Unicode's, which only the decoded line tells.
    return isBlank(firstByte) || firstByte == '1' || firstByte == '0' || firstByte == ':' ||
           static_cast<unsigned char>(firstByte) >= 0x80;
}

// Lines go through these one by one, in files of any size: the first byte after the blanks
// rules out most at once.
bool isLoopBackLine(QByteArrayView line) {
    const std::optional<char> first = firstAfterBlanks(line);
    if (!first || !mayStartLoopBackLine(*first))
        return false;
    const QStringList fields = fieldsOf(line);
    return !fields.isEmpty() && isLoopBack(fields.first());
}

bool isSystemNameLine(QByteArrayView line, const QString& machineHostName) {
    const std::optional<char> first = firstAfterBlanks(line);
    if (!first || !mayStartLoopBackLine(*first))
        return false;
    // A line the program wrote is the user's pin, whatever name it pins.
    if (isSiteEntry(line))
        return false;
    const QStringList fields = fieldsOf(line);
    if (fields.size() < 2 || !isLoopBack(fields.first()))
        return false;
    // One name of the machine's is enough: the line goes only with that name's resolution.
    return std::any_of(fields.begin() + 1, fields.end(), [&](const QString& name) {
        return isLocalhostStyle(name) || isMachineName(name, machineHostName);
    });
}

} // namespace fp::sites
