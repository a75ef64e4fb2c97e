#pragma once

#include <QByteArray>

class QTextDocument;

// The program's own reader of RTF documents (the news): it fills a QTextDocument with the
// text and its fonts, sizes, bold, italic, underline, colours, paragraphs and alignment.
// Unknown control words and destinations are passed over; pictures, objects and the like are
// skipped; a document nested deeper than the reader follows keeps its text.
namespace fp::update::rtf {

// True when the text is an RTF document: "{\rtf" after optional white space.
bool looksLikeRtf(const QByteArray& text);

// Replaces the document's content: an RTF document formatted, any other text (UTF-8) as
// plain text; an empty text leaves the document empty.
void fillDocument(QTextDocument& document, const QByteArray& text);

} // namespace fp::update::rtf
