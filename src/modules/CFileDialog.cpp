/*
 * Drives a platform file dialog from CFileDialog's Windows-style properties and writes the user's
 * choice back into them. `Show` turns the "|"-separated filter into a NUL-separated one and then
 * into Qt name filters. It pads the file name to MaxFileSize with NULs and trims it again to get
 * the dialog's initial name. The chosen files are packed into NUL-padded buffers of that same
 * size, then cut back by `TrimNulls`. All of this runs inside `runShowingFailure`, so a thrown
 * error is shown and leaves the properties unchanged.
 */
#include "modules/CFileDialog.h"

#include "modules/AdapterFailure.h"
#include "modules/modShellFileDisk.h"
#include "platform/ErrorNumbers.h"

#include <QFileInfo>

#include <optional>

namespace fp {

namespace {

const QString kErrorPrefix = QStringLiteral("Error: ");
constexpr QChar kNul(0);

// Windows' "*.*" means every file; here it would miss names without a dot.
QString qtPatterns(const QString& patterns) {
    QStringList converted;
    // Empty items are dropped, so "*.htm;;*.*" gives "*.htm *", in Qt's space-separated form.
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        converted.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return converted.join(QLatin1Char(' '));
}

int selectedFilter(std::int16_t filterIndex, qsizetype filterCount) {
    // Maps the 1-based FilterIndex to Qt's 0-based position: index 2 with three filters gives 1,
    // while 0, a negative index or 5 gives 0. With no filters every index gives 0.
    return filterIndex >= 1 && filterIndex <= filterCount ? filterIndex - 1 : 0;
}

// The file and title buffers as the dialog fills them.
struct ChosenBuffers {
    QString file;
    QString title;
};

// One file gives its full path; several give the folder and each name, NUL-separated. The
// padded buffer must keep a NUL pair before its last character, or `TrimNulls` could not
// cut the choice from its padding: a longer choice fails as a too small buffer does.
std::optional<ChosenBuffers> buffersFor(const QStringList& files, int size) {
    QString file;
    QString title;
    if (files.size() == 1) {
        file = files.first();
        title = QFileInfo(file).fileName();
    } else {
        file = QFileInfo(files.first()).absolutePath();
        for (const QString& chosen : files)
            file += kNul + QFileInfo(chosen).fileName();
    }
    // The three spare characters keep at least three NULs of padding: size 10 with a 7-character
    // path puts a NUL pair at 7, before the last character at 9.
    if (file.size() + 3 > size || title.size() + 3 > size)
        return std::nullopt;
    return ChosenBuffers{CFileDialog::paddedBuffer(file, size),
                         CFileDialog::paddedBuffer(title, size)};
}

} // namespace

bool CFileDialog::Show(bool open) {
    bool confirmed = false;
    modules::runShowingFailure(QStringLiteral("Show"), kErrorPrefix, [&] {
        const QString filter = nulSeparatedFilter(m_filter);
        // Padding then trimming turns "a.txt" with size 260 into 260 characters, cuts at the pair
        // found at 5 and gives back "a.txt". A name longer than MaxFileSize throws here, and the
        // dialog never opens.
        const QString fileBuffer = paddedBuffer(m_fileName, m_maxFileSize);
        paddedBuffer(m_fileTitle, m_maxFileSize);

        platform::FileDialogSetup setup;
        setup.owner = m_hWndParent;
        setup.title = m_dialogTitle;
        setup.initialFolder = m_initialDir;
        setup.fileName = TrimNulls(fileBuffer);
        setup.filters = qtNameFilters(filter);
        setup.selectedFilter = selectedFilter(m_filterIndex, setup.filters.size());
        setup.defaultSuffix = m_defaultExt;
        setup.multipleFiles = (m_flags & OFN_ALLOWMULTISELECT) != 0;
        setup.confirmOverwrite = (m_flags & OFN_OVERWRITEPROMPT) != 0;

        QStringList files;
        if (open)
            files = platform::fileDialogs().openFiles(setup);
        else if (const QString file = platform::fileDialogs().saveFile(setup); !file.isEmpty())
            files.append(file);
        if (files.isEmpty())
            return;
        const std::optional<ChosenBuffers> chosen = buffersFor(files, m_maxFileSize);
        if (!chosen)
            return;
        // Set only after the choice fits the buffers, so a choice that is too long returns false
        // just as a cancel does.
        confirmed = true;
        m_fileName = TrimNulls(chosen->file);
        m_fileTitle = TrimNulls(chosen->title);
    });
    return confirmed;
}

QString CFileDialog::nulSeparatedFilter(const QString& filter) {
    QString converted = filter;
    converted.replace(QLatin1Char('|'), kNul);
    // The closing NUL pair ends the list even when the filter lacks its trailing "|": "Text|*.txt"
    // becomes "Text", NUL, "*.txt", NUL, NUL.
    return converted + kNul + kNul;
}

QStringList CFileDialog::qtNameFilters(const QString& nulFilter) {
    // The list ends at the first empty item (the NUL pair).
    const QStringList items = nulFilter.split(kNul);
    QStringList filters;
    // Items are taken in pairs: "Text", NUL, "*.txt" and three NULs split into "Text", "*.txt" and
    // three empty items. That builds one filter, "Text (*.txt)", and the next pair stops at its
    // empty description.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const QString& description = items[i];
        const QString& patterns = items[i + 1];
        if (description.isEmpty() || patterns.isEmpty())
            break;
        filters.append(description + QStringLiteral(" (") + qtPatterns(patterns) +
                       QLatin1Char(')'));
    }
    return filters;
}

QString CFileDialog::paddedBuffer(const QString& text, int size) {
    if (text.size() > size)
        throw err::error(err::InvalidProcedureCall);
    return text + QString(size - text.size(), kNul);
}

QString CFileDialog::TrimNulls(const QString& text) {
    QString trimmed = text;
    modules::runShowingFailure(QStringLiteral("TrimNulls"), kErrorPrefix, [&] {
        const QString pair(2, kNul);
        // A pair whose second NUL is the last character ends the search and leaves the text
        // unchanged. Take "C:\dir", NUL, "a", NUL, "b" and three NULs: its first pair is at 10, so
        // it gives "C:\dir a b".
        for (qsizetype at = text.indexOf(pair); at >= 0; at = text.indexOf(pair, at + 1)) {
            if (at + 1 == text.size() - 1)
                break;
            trimmed = text.left(at);
            trimmed.replace(kNul, QLatin1Char(' '));
            return;
        }
    });
    return trimmed;
}

} // namespace fp
