// The hosts file's lines: whatever is read is written back byte for byte; the lines are the
// same however the content arrives in pieces; after random edits of the list the file holds
// exactly what a plain model of rows predicts, and reads back as the same rows; no column shown
// carries CR, LF or NUL.
#include "FuzzCheck.h"
#include "sites/HostsLines.h"
#include "sites/LineIndex.h"
#include "sites/SiteEntry.h"
#include "sites/SiteList.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>

#include <algorithm>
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

// A row as the model sees it: the bytes of its line and of the line end that came with it; an
// edited or added row ends the way the list's file ends its lines.
struct ModelRow {
    QByteArray line;
    QByteArray end;
    bool edited = false;
};

// The model: rows one after another. Two cases keep a row from joining the next one: a last
// line without a line end that others now follow gets the file's line end, and a CR that now
// comes right before an empty LF line becomes CR LF.
QByteArray modelBytes(const std::vector<ModelRow>& rows, const QByteArray& fileEnd) {
    QByteArray out;
    for (size_t i = 0; i < rows.size(); ++i) {
        QByteArray end = rows[i].edited ? fileEnd : rows[i].end;
        const bool last = i + 1 == rows.size();
        if (!last && end.isEmpty())
            end = fileEnd;
        if (!last && end.endsWith('\r') && rows[i + 1].line.isEmpty() && !rows[i + 1].edited &&
            rows[i + 1].end == "\n")
            end += '\n';
        out += rows[i].line + end;
    }
    return out;
}

bool sameLine(const LineSpan& a, const LineSpan& b) {
    return a.start == b.start && a.end == b.end && a.lineEnd == b.lineEnd &&
           (a.end == a.start || a.first == b.first);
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

// A SiteEntry without its line end.
QByteArray entryLine(const SiteColumns& columns) {
    return formatSiteEntry(columns.address, columns.host, columns.comment, LineEnd::None);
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
    const std::vector<ModelRow> wholeModel = modelOf(whole);
    FUZZ_CHECK(static_cast<size_t>(read.count()) == wholeModel.size());
    for (std::int32_t row = 0; row < read.count() && row < 64; ++row)
        FUZZ_CHECK(isClean(read.columns(row)));

    // The same lines, however the content arrives in pieces.
    std::vector<LineSpan> atOnce;
    forEachLine(whole, [&](const LineSpan& line) { atOnce.push_back(line); });
    FUZZ_CHECK(atOnce.size() == wholeModel.size());
    for (size_t i = 0; i < atOnce.size(); ++i)
        FUZZ_CHECK(whole.mid(atOnce[i].start, atOnce[i].length()) == wholeModel[i].line);
    std::vector<LineSpan> inPieces;
    const auto collect = [&](const LineSpan& line) { inPieces.push_back(line); };
    LineSplitter splitter;
    FuzzedDataProvider cuts(bytes, size);
    for (qsizetype at = 0; at < whole.size();) {
        const auto piece =
            std::min<qsizetype>(whole.size() - at, cuts.ConsumeIntegralInRange<qsizetype>(0, 200));
        splitter.feed(QByteArrayView(whole).sliced(at, piece), collect);
        at += piece;
    }
    splitter.finish(collect);
    FUZZ_CHECK(
        std::equal(inPieces.begin(), inPieces.end(), atOnce.begin(), atOnce.end(), sameLine));

    // Edits: the first part of the input is the file, the rest says what to do to the list.
    FuzzedDataProvider data(bytes, size);
    const std::string file = data.ConsumeRandomLengthString(4096);
    const QByteArray content(file.data(), static_cast<qsizetype>(file.size()));
    SiteList list = SiteList::fromBytes(content);
    std::vector<ModelRow> model = modelOf(content);
    while (data.remaining_bytes() > 0 && model.size() < 1000) {
        const int action = data.ConsumeIntegralInRange(0, 3);
        const auto row = static_cast<std::int32_t>(
            data.ConsumeIntegralInRange<size_t>(0, model.empty() ? 0 : model.size() - 1));
        if (action == 0 && !model.empty()) {
            list.remove(row);
            model.erase(model.begin() + row);
        } else if (action == 1 || (action == 0 && model.empty())) {
            const SiteColumns columns{fuzzedText(data), fuzzedText(data), fuzzedText(data)};
            list.append(columns);
            model.push_back({entryLine(columns), {}, true});
        } else if (action == 2 && !model.empty()) {
            const SiteColumns columns{fuzzedText(data), fuzzedText(data), fuzzedText(data)};
            list.setColumns(row, columns);
            model[static_cast<size_t>(row)] = {entryLine(columns), {}, true};
        } else if (action == 3) {
            const std::string more = data.ConsumeRandomLengthString(64);
            const QByteArray moreBytes(more.data(), static_cast<qsizetype>(more.size()));
            list.append(SiteList::fromBytes(moreBytes));
            for (const ModelRow& added : modelOf(moreBytes))
                model.push_back(added);
        }
        FUZZ_CHECK(static_cast<size_t>(list.count()) == model.size());
    }
    const QByteArray saved = list.toBytes();
    FUZZ_CHECK(saved == modelBytes(model, lineEndBytes(list.lineEnd()).toByteArray()));

    // A save streams the same bytes in pieces of any size, and notes where their lines start.
    SiteList::Content made(list);
    QByteArray pieces;
    char buffer[256];
    while (const qsizetype got =
               made.read(buffer, cuts.ConsumeIntegralInRange<qsizetype>(1, sizeof buffer)))
        pieces.append(buffer, got);
    FUZZ_CHECK(pieces == saved);
    FUZZ_CHECK(made.firstLineEnd() == firstLineEnd(saved));
    const LineIndex index = made.takeIndex();
    std::int32_t line = 0;
    forEachLine(saved, [&](const LineSpan& span) {
        FUZZ_CHECK(line < index.count() && index.start(line) == span.start &&
                   index.length(line) == span.fullLength());
        ++line;
    });
    FUZZ_CHECK(line == index.count());

    // Every row stays a row of its own, showing what it showed before the save.
    const SiteList reread = SiteList::fromBytes(saved);
    FUZZ_CHECK(reread.count() == list.count());
    for (std::int32_t row = 0; row < list.count(); ++row) {
        const SiteColumns before = list.columns(row);
        FUZZ_CHECK(isClean(before));
        if (model[static_cast<size_t>(row)].edited)
            FUZZ_CHECK(reread.columns(row) == displayColumns(model[static_cast<size_t>(row)].line));
        else
            FUZZ_CHECK(reread.columns(row) == before);
    }
    return 0;
}
