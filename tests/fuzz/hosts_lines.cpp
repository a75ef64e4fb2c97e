// The hosts file's lines: whatever is read is written back byte for byte; after random edits
// of the list the file holds exactly what a plain model of rows predicts, and reads back as
// the same rows; no column shown carries CR, LF or NUL.
#include "FuzzCheck.h"
#include "sites/SiteEntry.h"
#include "sites/SiteList.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>

#include <vector>

using namespace fp::sites;

namespace {

bool isClean(const QString& field) {
    return !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n')) &&
           !field.contains(QChar(0));
}

bool isClean(const SiteColumns& columns) {
    return isClean(columns.address) && isClean(columns.host) && isClean(columns.comment);
}

// A row as the model sees it: the bytes of its line and of the line end that came with it.
struct ModelRow {
    QByteArray line;
    QByteArray end;
};

// The model: rows one after another. Two cases keep a row from joining the next one: a last
// line without a line end that others now follow gets CR LF, and so does a lone CR that now
// comes right before an empty LF line.
QByteArray modelBytes(const std::vector<ModelRow>& rows) {
    QByteArray out;
    for (size_t i = 0; i < rows.size(); ++i) {
        QByteArray end = rows[i].end;
        const bool last = i + 1 == rows.size();
        if (!last && end.isEmpty())
            end = "\r\n";
        if (!last && end == "\r" && rows[i + 1].line.isEmpty() && rows[i + 1].end == "\n")
            end = "\r\n";
        out += rows[i].line + end;
    }
    return out;
}

std::vector<ModelRow> modelOf(const QByteArray& content) {
    std::vector<ModelRow> rows;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype i = start;
        while (i < content.size() && content[i] != '\r' && content[i] != '\n')
            ++i;
        ModelRow row{content.mid(start, i - start), {}};
        if (i < content.size())
            row.end = content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n'
                          ? QByteArray("\r\n")
                          : content.mid(i, 1);
        rows.push_back(row);
        start = i + row.end.size();
        if (row.end.isEmpty())
            break;
    }
    return rows;
}

QString fuzzedText(FuzzedDataProvider& data) {
    const std::string bytes = data.ConsumeRandomLengthString(40);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    const QByteArray whole(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));

    // Read and written back unchanged, as the same rows a plain reading finds.
    const SiteList read = SiteList::fromBytes(whole);
    FUZZ_CHECK(read.toBytes() == whole);
    FUZZ_CHECK(static_cast<size_t>(read.count()) == modelOf(whole).size());
    for (std::int32_t row = 0; row < read.count() && row < 64; ++row)
        FUZZ_CHECK(isClean(read.columns(row)));

    // Edits: the first part of the input is the file, the rest says what to do to the list.
    FuzzedDataProvider data(bytes, size);
    const std::string file = data.ConsumeRandomLengthString(4096);
    const QByteArray content(file.data(), static_cast<qsizetype>(file.size()));
    SiteList list = SiteList::fromBytes(content);
    std::vector<ModelRow> model = modelOf(content);
    std::vector<bool> edited(model.size(), false);
    while (data.remaining_bytes() > 0 && model.size() < 1000) {
        const int action = data.ConsumeIntegralInRange(0, 3);
        const auto row = static_cast<std::int32_t>(
            data.ConsumeIntegralInRange<size_t>(0, model.empty() ? 0 : model.size() - 1));
        if (action == 0 && !model.empty()) {
            list.remove(row);
            model.erase(model.begin() + row);
            edited.erase(edited.begin() + row);
        } else if (action == 1 || (action == 0 && model.empty())) {
            const SiteColumns columns{fuzzedText(data), fuzzedText(data), fuzzedText(data)};
            list.append(columns);
            QByteArray line =
                formatSiteEntry(columns.address, columns.host, columns.comment, list.lineEnd());
            line.chop(2);
            model.push_back({line, "\r\n"});
            edited.push_back(true);
        } else if (action == 2 && !model.empty()) {
            const SiteColumns columns{fuzzedText(data), fuzzedText(data), fuzzedText(data)};
            list.setColumns(row, columns);
            QByteArray line =
                formatSiteEntry(columns.address, columns.host, columns.comment, list.lineEnd());
            line.chop(2);
            model[static_cast<size_t>(row)] = {line, "\r\n"};
            edited[static_cast<size_t>(row)] = true;
        } else if (action == 3) {
            const std::string more = data.ConsumeRandomLengthString(64);
            const QByteArray moreBytes(more.data(), static_cast<qsizetype>(more.size()));
            list.append(SiteList::fromBytes(moreBytes));
            for (const ModelRow& added : modelOf(moreBytes)) {
                model.push_back(added);
                edited.push_back(false);
            }
        }
        FUZZ_CHECK(static_cast<size_t>(list.count()) == model.size());
    }
    const QByteArray saved = list.toBytes();
    FUZZ_CHECK(saved == modelBytes(model));

    // Every row stays a row of its own, showing what it showed before the save.
    const SiteList reread = SiteList::fromBytes(saved);
    FUZZ_CHECK(reread.count() == list.count());
    for (std::int32_t row = 0; row < list.count(); ++row) {
        const SiteColumns before = list.columns(row);
        FUZZ_CHECK(isClean(before));
        if (edited[static_cast<size_t>(row)])
            FUZZ_CHECK(reread.columns(row) == displayColumns(model[static_cast<size_t>(row)].line));
        else
            FUZZ_CHECK(reread.columns(row) == before);
    }
    return 0;
}
