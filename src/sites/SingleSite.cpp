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

QString lookupName(const QString& host) {
    const QString name = host.trimmed();
    if (name.isEmpty())
        return {};
    for (const QChar c : name)
        if (c.unicode() > 0x7f)
            return QString::fromLatin1(QUrl::toAce(name, QUrl::AceTransitionalProcessing));
    return name;
}

} // namespace fp::sites
