/*
 * Compares version texts as plain strings and builds the program's own version text from the
 * numbers it is built with.
 */
#include "update/Version.h"

#include "AppIdentity.h"

#include <algorithm>

namespace fp::update {

int compareVersionText(const QString& left, const QString& right) {
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = left.at(i).unicode();
        const char16_t b = right.at(i).unicode();
        if (a != b)
            return a < b ? -1 : 1;
    }
    // The texts are equal up to the shorter length: "3.0" against "3.0.0" gives -1, since the
    // longer text is the greater.
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

bool isNewerVersion(const QString& serverReply, const QString& ownVersion) {
    return compareVersionText(serverReply, ownVersion) > 0;
}

QString ownVersionText() {
    return QString::number(app::versionMajor) + QLatin1Char('.') +
           QString::number(app::versionMinor) + QLatin1Char('.') +
           QString::number(app::versionRevision);
}

} // namespace fp::update
