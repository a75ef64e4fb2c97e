// The RTF reader: any bytes fill a document without a crash, a hang or unbounded nesting,
// and never with more characters than the input has bytes. Needs Qt Gui (offscreen).
#include "update/rtf/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property does not hold: %s\n", what);
        std::abort();
    }
}

void ensureApplication() {
    static int argc = 1;
    static char name[] = "rtf_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    fp::update::rtf::fillDocument(document, bytes);
    // Every character shown comes from at least one byte (the document adds one at its end).
    check(document.characterCount() <= static_cast<int>(size) + 1, "no more text than bytes");
    return 0;
}
