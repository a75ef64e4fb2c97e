#include "sites/SingleSite.h"

#include <QUrl>

namespace fp::sites {

QString dropScheme(const QString& text) {
    const QString scheme = text.left(5).toLower();
    if (scheme == QLatin1String("http:"))
        return text.mid(7);
    if (scheme == QLatin1String("https"))
        return text.mid(8);
    return text;
}

QString cutPath(const QString& text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.left(slash);
}

QString dropUserAndPort(const QString& authority) {
    QString host = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    // "me@host:8080" leaves "host:8080" after the last "@"; its one colon is followed by digits
    // only, so "host" is kept. "host:" and "::1" come back as they are.
    if (colon < 0 || colon != host.lastIndexOf(QLatin1Char(':')) || colon + 1 == host.size())
        return host;
    for (qsizetype i = colon + 1; i < host.size(); ++i)
        if (host[i] < QLatin1Char('0') || host[i] > QLatin1Char('9'))
            return host;
    host.truncate(colon);
    return host;
}

QString reduceTypedAddress(const QString& text) {
    return dropUserAndPort(cutPath(dropScheme(text)));
}

QString lookupName(const QString& host) {
    const QString name = host.trimmed();
    if (name.isEmpty())
        return {};
    // One character beyond ASCII is enough for the whole name to go to its ACE form, using
    // transitional processing.
    for (const QChar c : name)
        if (c.unicode() > 0x7f)
            return QString::fromLatin1(QUrl::toAce(name, QUrl::AceTransitionalProcessing));
    return name;
}

} // namespace fp::sites
