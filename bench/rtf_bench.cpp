// The news reader on a large document: a 1 MB RTF document must fill its QTextDocument in
// well under 50 ms, and the time grows with the document (doubling it doubles the time) up
// to the reader's limits, past which it stops growing.
#include "update/rtf/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// About `bytes` of RTF as a word processor writes news: a font and colour table, then
// paragraphs with changes of weight, slant, colour and size, accented and Unicode characters.
QByteArray newsDocument(qsizetype bytes) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Verdana;}"
                     "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl ;\\red255\\green0"
                     "\\blue0;\\red0\\green0\\blue128;}\\viewkind4\\uc1\\pard\\f0\\fs17 ";
    int paragraph = 0;
    while (rtf.size() < bytes) {
        rtf += paragraph % 7 == 0 ? "\\pard\\qc" : "\\pard";
        rtf += " {\\b Fleetpath 3.0." + QByteArray::number(paragraph) +
               "} opens sites faster: {\\i every} host is pinned once, {\\cf1 caf\\'e9} "
               "and {\\cf2\\f1\\fs24 \\u8364? prices} stay the same for everyone who reads "
               "this long line of ordinary news text about the program.\\par\n";
        ++paragraph;
    }
    return rtf + '}';
}

void fillNews(benchmark::State& state) {
    const QByteArray rtf = newsDocument(state.range(0));
    for (auto _ : state) {
        auto document = std::make_unique<QTextDocument>();
        fp::update::rtf::fillDocument(*document, rtf);
        benchmark::DoNotOptimize(document->characterCount());
        // Reading is measured; freeing the document afterwards is not.
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.SetComplexityN(rtf.size());
}
BENCHMARK(fillNews)
    ->RangeMultiplier(2)
    ->Range(1 << 18, 1 << 21)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// N empty paragraphs: past the reader's limit the rest is left out, so the time stops
// growing with N.
void fillParagraphs(benchmark::State& state) {
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < state.range(0); ++i)
        rtf += "\\par ";
    rtf += '}';
    for (auto _ : state) {
        QTextDocument document;
        fp::update::rtf::fillDocument(document, rtf);
        benchmark::DoNotOptimize(document.blockCount());
    }
}
BENCHMARK(fillParagraphs)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void fillPlainText(benchmark::State& state) {
    const QByteArray text(state.range(0), 'x');
    for (auto _ : state) {
        QTextDocument document;
        fp::update::rtf::fillDocument(document, text);
        benchmark::DoNotOptimize(document.characterCount());
    }
}
BENCHMARK(fillPlainText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
