#pragma once

#include <QString>

namespace fp::sites {

// The prompt that txtURL shows until the user types an address.
inline QString urlPrompt() {
    return QStringLiteral("Enter URL and Click OK");
}

// Drops a leading "http:" (seven characters) or "https" (eight), whatever their case.
QString dropScheme(const QString& text);
// Keeps what comes before the first "/".
QString cutPath(const QString& text);
// The host of a URL's authority: a "user@" part and a ":port" dropped, so that
// "me@www.example.com:8080" is looked up as "www.example.com". Only a port of digits is a
// port: "ftp:" or a name holding more than one ":" is left as it is.
QString dropUserAndPort(const QString& authority);
// A typed address reduced to the host it names: scheme, path, "user@" and port dropped.
QString reduceTypedAddress(const QString& text);

// The name to look up for a reduced host: blanks and line breaks around it removed, and an
// international name in its ASCII (punycode) form. Empty when nothing usable is left.
QString lookupName(const QString& host);

} // namespace fp::sites
