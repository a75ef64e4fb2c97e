#pragma once

#include <QByteArray>

class QTextDocument;

// The program's own reader of RTF documents (the news): it fills a QTextDocument with the
// text and its fonts, sizes, bold, italic, underline, colours, paragraphs and alignment.
// Unknown control words and destinations are passed over; pictures, objects and the like are
// skipped; a document nested deeper than the reader follows keeps its text.
namespace fp::update::rtf {

// What a document may make the reader build: at most so many paragraphs, runs of text in one
// format and characters. The rest of a longer document is left out, and a last paragraph
// says so.
inline constexpr int kMaxParagraphs = 10000;
inline constexpr int kMaxRuns = 100000;
inline constexpr qsizetype kMaxCharacters = 2000000;
inline constexpr const char* kTruncationNote = "[The rest of the news is too long to be shown.]";

// True when the text is an RTF document: "{\rtf" after optional white space.
bool looksLikeRtf(const QByteArray& text);

// Replaces the document's content: an RTF document formatted, any other text (UTF-8) as
// plain text; an empty text leaves the document empty.
void fillDocument(QTextDocument& document, const QByteArray& text);

} // namespace fp::update::rtf
