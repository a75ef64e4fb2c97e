#pragma once

#include "import/BookmarkText.h"

#include <QByteArrayView>

#include <functional>
#include <optional>

namespace fp::bookmarks {

// The links of a Netscape bookmark file (the HTML that Netscape, Firefox and Chrome export),
// as a flat list in file order: folders, headings and descriptions are ignored. One link per
// line; names are kept as written (character references are not decoded).

// A line holding "A HREF=" or "a href=".
bool isNetscapeLinkLine(QByteArrayView line);

// The link of a link line: the URL between the line's first double quote and the next one
// from the URL's second character on; the name between the line's last `">` and the "</A>"
// (or "</a>") after it. fp::RuntimeError 5 when either end is missing.
Bookmark parseNetscapeLink(QByteArrayView line);

// Hands on every link of the file in file order. A malformed link line ends the reading
// with fp::RuntimeError, the links before it having been handed on.
void collectNetscapeLinks(QByteArrayView content, const std::function<void(Bookmark&&)>& found);

// The file's first link, or nothing when it has none; fp::RuntimeError when it is malformed.
std::optional<Bookmark> firstNetscapeLink(QByteArrayView content);

} // namespace fp::bookmarks
