/*
 * Builds the window captions and the closing message of a bookmark import run. The progress
 * caption is the versioned product name, then a phrase naming the source being counted, then the
 * share done from percentText, then "% ] Done.". The standard caption replaces it once a run ends.
 * closingMessage turns a run's outcome into the message shown at its close.
 */
#include "import/ImportProgress.h"

#include "AppIdentity.h"

#include <algorithm>

namespace fp::bookmarks {

namespace {

QString versionedProduct() {
    return QStringLiteral("Ombrel Fleetpath XP v%1.%2.%3")
        .arg(app::versionMajor)
        .arg(app::versionMinor)
        .arg(app::versionRevision);
}

QString sourceText(BookmarkSource source) {
    switch (source) {
    case BookmarkSource::InternetExplorer:
        // The Internet Explorer text starts with one space before the dash; the other two start
        // with two.
        return QStringLiteral(" - Processing IE URLS:  [");
    case BookmarkSource::Netscape:
        return QStringLiteral("  - Processing Netscape URLS:  [");
    // None falls through to the Opera text, because an Opera run counts as None.
    case BookmarkSource::None:
        break;
    }
    return QStringLiteral("  - Processing Opera URLS:  [");
}

} // namespace

QString percentText(std::int64_t processed, std::int64_t total, const QLocale& locale) {
    // A zero or negative count on either side gives "0", so nothing is ever divided by zero.
    if (total <= 0 || processed <= 0)
        return QStringLiteral("0");
    // Hundredths of a percent, rounded down; counts are 32-bit, so this cannot overflow.
    const std::int64_t hundredths = std::min(processed, total) * 10000 / total;
    // Example: processed 1 of total 3 gives 10000 / 3 = 3333 hundredths, so whole 33 and fraction
    // 33, which reads "33.33". Processed 5 of 5 gives 10000 hundredths, which reads "100".
    const std::int64_t whole = hundredths / 100;
    const std::int64_t fraction = hundredths % 100;
    QString text = QString::number(whole);
    if (fraction != 0) {
        text += locale.decimalPoint();
        // A fraction ending in zero drops that digit: 1 of 8 gives 1250 hundredths, which reads
        // "12.5". A fraction under ten is padded: 7 of 10000 gives 7 hundredths, which reads
        // "0.07".
        text += fraction % 10 == 0 ? QString::number(fraction / 10)
                                   : QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString progressCaption(BookmarkSource source, std::int64_t processed, std::int64_t total,
                        const QLocale& locale) {
    return versionedProduct() + sourceText(source) + percentText(processed, total, locale) +
           QStringLiteral("% ] Done.");
}

QString standardCaption() {
    return versionedProduct() +
           QStringLiteral(" - You MUST Be Connected To The Internet When Adding Sites.");
}

run::Message closingMessage(RunOutcome outcome) {
    using Alignment = run::Message::Alignment;
    switch (outcome) {
    case RunOutcome::StartPageAdded:
        return run::Message::done(QStringLiteral("All Bookmarks Have Been Processed. Your Internet "
                                                 "Explorer Start Page Has Also Been Added."),
                                  Alignment::Centred);
    case RunOutcome::Cancelled:
        return run::Message::info(QStringLiteral("Cancelled At Users Request."));
    // No falls through to the plain centred done message.
    case RunOutcome::No:
        break;
    }
    return run::Message::done(QStringLiteral("All Bookmarks Have Been Processed."),
                              Alignment::Centred);
}

} // namespace fp::bookmarks
