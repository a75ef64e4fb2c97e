#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace fp::bookmarks {

// Appends to `found` the path of every file in the folder and below it whose name matches
// the pattern ("*.URL"; "*" and "?" as wildcards, without regard to case): depth first, each
// folder's own files before its sub-folders, in name order. Names beginning with "." are
// hidden and skipped, and so is anything that is neither a file nor a folder. Every folder is
// searched once, however many symbolic links lead to it, so a loop of links ends.
// `beforeFolder` runs once before each folder is listed.
//
// An empty folder path searches nothing. A sub-folder that cannot be listed is skipped; the
// folder itself failing to list is fp::RuntimeError.
void searchFiles(const QString& folder, const QString& pattern, QStringList& found,
                 const std::function<void()>& beforeFolder);

} // namespace fp::bookmarks
