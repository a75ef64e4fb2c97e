#pragma once

#include <QString>

#include <cstdint>

namespace fp::bookmarks {

class ISiteSink;
class IImportView;

// Turns one bookmark's candidate (its URL without the scheme) into a SiteEntry: a dotted
// IPv4 address is written as it stands; any other candidate must end its host in a supported
// domain ending, is cut to that host, looked up, and written when the look-up succeeds.
// Everything else is dropped without a word.
class CandidateFilter {
public:
    CandidateFilter(ISiteSink& sink, IImportView& view) : m_sink(sink), m_view(view) {}

    // The candidate; cut in place to its host, and without "www." once written.
    QString CurrentSite;
    // The comment of the SiteEntry: the bookmark's name, the favorite's file name or
    // "Homepage".
    QString SiteComment;
    // The ending being tested (see kSupportedDomains); 18 before every candidate.
    std::int16_t DomainIndex = 18;

    // The entry rule every reader applies to CurrentSite: a candidate whose host is a dotted
    // IPv4 address (four numbers from 0 to 255) is a numeric address; any other, a host name
    // beginning with a digit included, is tested from ".com" on.
    void enterCandidate();
    // True when the candidate's host, the text before its first "/", ":", "?" or "#", is four
    // numbers from 0 to 255 joined by dots.
    static bool startsWithDottedAddress(const QString& candidate);

    // Finds the first ending of the table, from DomainIndex down, that occurs in the
    // candidate at or after `start` (1-based) either at its end or before a "/"; cuts the
    // candidate there, shows it and looks it up. `candidate` is CurrentSite.
    void CheckString(std::int32_t start, const QString& ending, QString& candidate);
    // Looks CurrentSite up and writes it when it was found.
    void Do_Ping();
    // Writes the dotted address at the start of the candidate (up to three digits after its
    // third dot) as both address and host.
    void Numerical_IP(const QString& candidate);

    // True when a name is short enough to be a host name (253 characters, labels of 63)
    // and holds no blanks or control characters; nothing else is ever looked up.
    static bool fitsHostNameRules(const QString& name);

private:
    // Cuts the candidate after the ending found at `position` (0-based) and hands it on.
    void acceptAt(qsizetype position, const QString& ending, QString& candidate);

    ISiteSink& m_sink;
    IImportView& m_view;
};

} // namespace fp::bookmarks
