// Parse_String: any line splits without failing; a SiteEntry made from any three texts splits
// back into them (with line breaks made blanks, the address without its outer blanks and the
// comment up to the marker); no column shown carries CR, LF or NUL.
#include "FuzzCheck.h"
#include "sites/SiteEntry.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace fp::sites;

namespace {

const QChar kNoBreakSpace(0x00A0);

bool isClean(const QString& field) {
    return !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n')) &&
           !field.contains(QChar(0));
}

QString blanked(QString field) {
    for (QChar& c : field)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    return field;
}

bool hasSeparator(const QString& text) {
    return text.contains(QLatin1Char('\t')) || text.contains(kNoBreakSpace);
}

QString text(FuzzedDataProvider& data) {
    const std::string bytes = data.ConsumeRandomLengthString(80);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    const QByteArrayView whole(bytes, static_cast<qsizetype>(size));
    const QString line = decodeLine(whole);
    if (const std::optional<SiteColumns> columns = Parse_String(line)) {
        FUZZ_CHECK(!hasSeparator(columns->address));
        FUZZ_CHECK(!hasSeparator(columns->host));
    }
    const SiteColumns shown = displayColumns(whole);
    FUZZ_CHECK(isClean(shown.address) && isClean(shown.host) && isClean(shown.comment));

    FuzzedDataProvider data(bytes, size);
    const QString address = text(data);
    const QString host = text(data);
    const QString comment = text(data);
    const QByteArray entry = formatSiteEntry(address, host, comment, LineEnd::CrLf);
    FUZZ_CHECK(entry.endsWith("\r\n"));
    const QByteArray body = entry.chopped(2);
    FUZZ_CHECK(!body.contains('\r') && !body.contains('\n') && !body.contains('\0'));
    if (hasSeparator(address) || hasSeparator(host))
        return 0; // a separator inside a field moves the split, as the format has it
    const std::optional<SiteColumns> back = Parse_String(QString::fromUtf8(body));
    FUZZ_CHECK(back.has_value());
    QString trimmed = blanked(address);
    while (trimmed.startsWith(QLatin1Char(' ')))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(QLatin1Char(' ')))
        trimmed.chop(1);
    FUZZ_CHECK(back->address == trimmed);
    FUZZ_CHECK(back->host == blanked(host));
    const QString fullComment = blanked(comment) + QLatin1String(kMarker);
    FUZZ_CHECK(back->comment == fullComment.left(fullComment.indexOf(QLatin1String(kMarker))));
    return 0;
}
