#pragma once

#include "platform/FileDialogs.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace fp {

// OFN_ flags that change what the dialog accepts; the others are kept but change nothing.
inline constexpr std::int32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::int32_t OFN_ALLOWMULTISELECT = 0x200;

// The Open and Save dialog: set the properties, then `Show`.
class CFileDialog {
public:
    QString DefaultExt() const { return m_defaultExt; }
    void setDefaultExt(const QString& value) { m_defaultExt = value; }
    QString DialogTitle() const { return m_dialogTitle; }
    void setDialogTitle(const QString& value) { m_dialogTitle = value; }
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& value) { m_fileName = value; }
    QString FileTitle() const { return m_fileTitle; }
    void setFileTitle(const QString& value) { m_fileTitle = value; }
    QString InitialDir() const { return m_initialDir; }
    void setInitialDir(const QString& value) { m_initialDir = value; }
    // Descriptions and patterns, each item ended by "|": "Bookmark.htm|*.htm".
    QString Filter() const { return m_filter; }
    void setFilter(const QString& value) { m_filter = value; }
    // The pair selected first, from 1; another number selects the first pair.
    std::int16_t FilterIndex() const { return m_filterIndex; }
    void setFilterIndex(std::int16_t value) { m_filterIndex = value; }
    std::int32_t Flags() const { return m_flags; }
    void setFlags(std::int32_t value) { m_flags = value; }
    // Size in characters of the file-name and file-title buffers.
    std::int16_t MaxFileSize() const { return m_maxFileSize; }
    void setMaxFileSize(std::int16_t value) { m_maxFileSize = value; }
    platform::WindowHandle hWndParent() const { return m_hWndParent; }
    void sethWndParent(platform::WindowHandle value) { m_hWndParent = value; }

    // Shows the Open dialog (`open`) or the Save dialog. True when the user confirmed a file:
    // `FileName` is then its full path (for several files the folder and the names,
    // separated by spaces) and `FileTitle` its name. False when cancelled, when the choice
    // does not fit `MaxFileSize`, or after a failure; the properties then stay as they were.
    bool Show(bool open);

    // The filter as the dialog takes it: every "|" becomes a NUL, and two NULs end it.
    static QString nulSeparatedFilter(const QString& filter);
    // The NUL-separated description/pattern pairs in Qt's "Description (patterns)" form.
    static QStringList qtNameFilters(const QString& nulFilter);
    // The text padded with NULs to `size` characters; a longer text is failure 5.
    static QString paddedBuffer(const QString& text, int size);
    // The text before the first NUL pair that is not at the very end, other NULs in it
    // turned into spaces; the text unchanged when there is no such pair.
    static QString TrimNulls(const QString& text);

private:
    QString m_defaultExt;
    QString m_dialogTitle;
    QString m_fileName;
    QString m_fileTitle;
    QString m_initialDir;
    QString m_filter;
    std::int16_t m_filterIndex = 0;
    std::int32_t m_flags = 0;
    std::int16_t m_maxFileSize = 260;
    platform::WindowHandle m_hWndParent = 0;
};

} // namespace fp
