/*
 * Builds, once and on first use, the fixed lists of the search-engine preset from one table of
 * engines. presetRows expands each engine into one or two host rows by its Hosts kind, in table
 * order. presetEngines gives each engine's result label and caption in the same order. Only an
 * engine's last row carries its label, so the result dialog names an engine only when its last
 * host was written.
 */
#include "preset/SearchEngines.h"

namespace fp::preset {

namespace {

enum class Hosts { Www, SearchAndWww, Search, Own, OwnAndWww };

struct Engine {
    const char* domain;
    const char* displayName;
    const char* commentName;
    const char* label;
    const char* caption;
    Hosts hosts;
    const char* ownHost = nullptr;  // HotBot's and BigFoot's host under another engine's domain
    bool searchFailureText = false; // the first row says "Could Not Add Search."
};

constexpr char kLycos[] = "lycos.com";
constexpr char kSnap[] = "snap.com";

const Engine kEngines[] = {
    {"metacrawler.com", "MetaCrawler", "Metacrawler", "lblMC", "MetaCrawler", Hosts::SearchAndWww,
     nullptr, true},
    {"excite.com", "Excite", "Excite", "lblExcite", "Excite", Hosts::SearchAndWww, nullptr, true},
    {"altavista.com", "AltaVista", "Altavista", "lblAV", "AltaVista", Hosts::Www},
    {"yahoo.com", "YaHoo", "Yahoo", "lblYah", "YaHoo", Hosts::SearchAndWww, nullptr, true},
    {"webcrawler.com", "WebCrawler", "Webcrawler", "lblWC", "WebCrawler", Hosts::Www},
    {kLycos, "Lycos", "Lycos", "lblLY", "Lycos", Hosts::Www},
    {"aol.com", "AOL NetFind", "AOL NetFind", "lblNF", "AOL NetFind", Hosts::Search},
    {"iwon.com", "IWon", "IWon", "lblIW", "IWon", Hosts::SearchAndWww, nullptr, true},
    {"google.com", "Google", "Google", "lblGoog", "Google", Hosts::Www},
    {"ask.com", "AskJeeves", "AskJeeves", "lblJeev", "Ask Jeeve's", Hosts::Www},
    {"goto.com", "GoTo", "GoTo", "lblgoto", "GoTo", Hosts::Www},
    {"go.com", "Go", "Go", "lblgo", "Go", Hosts::Www},
    {"netguide.com", "NetGuide", "NetGuide", "lblNguide", "NetGuide", Hosts::Www},
    {"deja.com", "Deja", "Deja", "lblDeja", "Deja", Hosts::Www},
    {"msn.com", "MSN Search", "MSN Search", "lblMSN", "MSN Search", Hosts::SearchAndWww},
    {"euroseek.com", "EuroSeek", "EuroSeek", "lblEur", "EuroSeek", Hosts::Www},
    {"looksmart.com", "LookSmart", "LookSmart", "lblLsmart", "LookSmart", Hosts::Www},
    {kLycos, "HotBot", "HotBot", "lblHB", "HotBot", Hosts::Own, "hotbot."},
    {"bigfoot.com", "BigFoot", "BigFoot", "lblBF", "BigFoot", Hosts::OwnAndWww, "bigfoot."},
    {kSnap, "Snap", "Snap", "lblSnap", "Snap", Hosts::Www},
};

QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// The failure text takes one of two prefixes before the display name, chosen by searchFailure; the
// result label is set only when last is true.
PresetRow row(const Engine& engine, const QString& ping, const QString& written, bool last,
              bool searchFailure) {
    const QString name = latin(engine.displayName);
    return {ping,
            written,
            QStringLiteral("Adding ") + name,
            (searchFailure ? QStringLiteral("Could Not Add Search.")
                           : QStringLiteral("Could Not Add ")) +
                name,
            latin(engine.commentName) + QStringLiteral(" - Added By Ombrel Fleetpath XP"),
            last ? latin(engine.label) : QString()};
}

std::vector<PresetRow> buildRows() {
    std::vector<PresetRow> rows;
    for (const Engine& engine : kEngines) {
        const QString domain = latin(engine.domain);
        const QString search = QStringLiteral("search.") + domain;
        const QString www = QStringLiteral("www.") + domain;
        switch (engine.hosts) {
        case Hosts::Www:
            rows.push_back(row(engine, www, domain, true, false));
            break;
        case Hosts::Search:
            rows.push_back(row(engine, search, search, true, false));
            break;
        case Hosts::SearchAndWww:
            // Only the search row of an engine marked searchFailureText uses the other failure
            // wording; the www row after it is the last and carries the label.
            rows.push_back(row(engine, search, search, false, engine.searchFailureText));
            rows.push_back(row(engine, www, domain, true, false));
            break;
        case Hosts::Own: {
            // ownHost is a prefix ending in a dot, so "own." with domain d gives own.d, which is
            // pinged and written as it stands.
            const QString own = latin(engine.ownHost) + domain;
            rows.push_back(row(engine, own, own, true, false));
            break;
        }
        case Hosts::OwnAndWww: {
            const QString own = latin(engine.ownHost) + latin(kSnap);
            rows.push_back(row(engine, own, own, false, false));
            rows.push_back(row(engine, www, domain, true, false));
            break;
        }
        }
    }
    return rows;
}

} // namespace

const std::vector<PresetRow>& presetRows() {
    // A function-local static is built once, thread-safely, and is returned by reference for the
    // program's lifetime.
    static const std::vector<PresetRow> rows = buildRows();
    return rows;
}

const std::vector<PresetEngine>& presetEngines() {
    static const std::vector<PresetEngine> engines = [] {
        std::vector<PresetEngine> list;
        for (const Engine& engine : kEngines)
            list.push_back({latin(engine.label), latin(engine.caption)});
        return list;
    }();
    return engines;
}

} // namespace fp::preset
