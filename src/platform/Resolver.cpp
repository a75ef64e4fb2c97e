/*
 * Checks host names against DNS length and label rules in one pass, counting each label's
 * characters and resetting the count at every dot.
 */
#include "platform/Resolver.h"

namespace fp::platform {

namespace {

constexpr qsizetype kMaxNameLength = 253;
constexpr qsizetype kMaxLabelLength = 63;

bool isLabelCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char('_');
}

} // namespace

bool isDnsHostName(const QString& host) {
    if (host.isEmpty() || host.size() > kMaxNameLength)
        return false;
    qsizetype label = 0;
    for (const QChar c : host) {
        if (c == QLatin1Char('.')) {
            // A leading dot or two dots in a row make an empty label.
            if (label == 0)
                return false;
            label = 0;
        } else if (!isLabelCharacter(c) || ++label > kMaxLabelLength) {
            return false;
        }
    }
    // A trailing dot leaves label at 0, so "a.b." is refused.
    return label > 0;
}

} // namespace fp::platform
