#pragma once

#include "platform/Transfer.h"
#include "update/IUpdateView.h"

#include <QString>

namespace fp::update {

// What the main window keeps of the updates between its handlers.
struct UpdateFields {
    // The last text the check fetched: the version text, then the patch flag reply.
    QString ServerReply;
    // True while the full setup program is fetched, false for the patch.
    bool FullDownload = false;
};

// The update check and the downloads of the Update tab, window-free (see IUpdateView). One
// run is made per handler call; it works on the form's transfer, fields and view.
class UpdateRun {
public:
    UpdateRun(platform::ITransfer& inet, IUpdateView& view, UpdateFields& fields)
        : m_inet(inet), m_view(view), m_fields(fields) {}

    // cmdCheckForUpdate_Click: asks the server for its version; when it is newer shows the
    // news, fetches the patch flag and offers the downloads, else says the version is
    // current. Any failure ends in the "Update failed" message.
    void check();

    // cmdGetUpdateFull_Click: fetches the full setup program into the program's folder.
    void downloadFull();

    // cmdGetUpdatePatch_Click: fetches the patch and its signature when the server has one.
    // When the user wants to update now, the main window is closed and the run ends at once.
    void downloadPatch();

    enum class Outcome { Failed, Stored, UpdateNow };
    // Fetches a file and stores it at the target path, then tells (the full program) or
    // asks (the patch). A failure is reported through the error handler.
    Outcome GetFile(const QString& address, const QString& targetPath);

    // The caption of the news dialog. A reply too long for a title bar is cut short.
    static QString newsCaption(const QString& ownVersion, const QString& serverReply);

private:
    void resetTab();

    platform::ITransfer& m_inet;
    IUpdateView& m_view;
    UpdateFields& m_fields;
};

} // namespace fp::update
