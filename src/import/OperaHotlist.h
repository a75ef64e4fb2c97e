#pragma once

#include "import/BookmarkText.h"

#include <QByteArrayView>

#include <functional>

namespace fp::bookmarks {

// The entries of an Opera hotlist ("Opera5.adr"). An entry starts at a line holding "#URL";
// a line of it holding "NAME=" names it (a later one renames it), a line beginning with "ID="
// (leading blanks aside) is passed over; its first other line closes it and gives its URL when
// it holds "URL=". Lines outside entries (the header, folders and their names) are ignored.
// Names and URLs run to the end of their line.

// Hands on every entry whose closing line holds a URL, in file order.
void collectOperaEntries(QByteArrayView content, const std::function<void(Bookmark&&)>& found);

// True when the file closes at least one entry, with or without a URL.
bool hasOperaEntry(QByteArrayView content);

} // namespace fp::bookmarks
