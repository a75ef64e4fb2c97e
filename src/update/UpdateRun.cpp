/*
 * Runs the Update tab's check and its two downloads over the transfer, fields and view given to
 * the run. check() fetches the version text and, when it is newer, the news and then the patch
 * flag, so ServerReply ends as the flag's reply that downloadPatch() reads. Both download handlers
 * set FullDownload and share GetFile(), which streams the file through a PendingDownload and then
 * tells or asks the user; on their usual path they end in resetTab(), except when the patch is to
 * run at once.
 */
#include "update/UpdateRun.h"

#include "errors/Procedure.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "update/Download.h"
#include "update/UpdateFiles.h"
#include "update/UpdateServer.h"
#include "update/Version.h"

namespace fp::update {

namespace {

// A version reply longer than this is shown cut short in the news dialog's title bar.
constexpr qsizetype kCaptionReplyLimit = 200;

QString noPatchText() {
    return QStringLiteral("There is no upgrade patch available for the new version. Please "
                          "download the full program from our website.");
}

QString currentVersionText() {
    return QStringLiteral("You have the most current version.\r\rThank you for using Fleetpath.");
}

QString failedText() {
    return QStringLiteral("Update failed. You can download the newest version of Ombrel "
                          "Fleetpath XP manually at: ") +
           vendorWebAddress() + QLatin1Char('.');
}

} // namespace

// Own version 3.0.0 and reply 3.1 give "You can update from version 3.0.0 to version 3.1"; a
// 250-character reply keeps its first 200 characters followed by an ellipsis.
QString UpdateRun::newsCaption(const QString& ownVersion, const QString& serverReply) {
    QString reply = serverReply;
    if (reply.size() > kCaptionReplyLimit)
        reply = reply.left(kCaptionReplyLimit) + QChar(0x2026);
    return QStringLiteral("You can update from version ") + ownVersion +
           QStringLiteral(" to version ") + reply;
}

void UpdateRun::check() {
    m_fields.FullDownload = false;
    m_view.initLights();
    m_view.setCheckEnabled(false);
    try {
        m_view.showHourglass(true);
        m_fields.ServerReply = m_inet.getText(serverAddress(kVersionPath), kTextLimits);
        const QString own = ownVersionText();
        if (isNewerVersion(m_fields.ServerReply, own)) {
            const QByteArray news = m_inet.getBytes(serverAddress(kNewsPath), kNewsLimits);
            m_view.showNews(newsCaption(own, m_fields.ServerReply), news);
            // ServerReply now holds the patch flag's reply. The check button stays disabled and
            // the lights stay as they are while the downloads are offered.
            m_fields.ServerReply = m_inet.getText(serverAddress(kPatchFlagPath), kTextLimits);
            m_inet.cancel();
            m_view.setDownloadsEnabled(true);
            m_view.showHourglass(false);
            return;
        }
        m_view.tell(run::Message::info(currentVersionText()));
        m_inet.cancel();
        m_view.showHourglass(false);
        m_view.initLights();
        m_view.setCheckEnabled(true);
        m_inet.cancel();
    } catch (...) {
        // The check reports a failure only through its own message.
        m_view.showHourglass(false);
        // Any throw from a fetch or from the view ends here; the lights go off only after the
        // message.
        m_view.setCheckEnabled(true);
        m_inet.cancel();
        m_view.tell(run::Message::done(failedText()));
        m_view.initLights();
    }
}

void UpdateRun::downloadFull() {
    // Each proc.at() marks the step reached, so a failure the procedure reports shows where it
    // happened.
    Procedure proc(QStringLiteral("frmMain cmdGetUpdateFull_Click"));
    proc.run([&] {
        proc.at(110);
        m_view.showDownloadStage();
        proc.at(120);
        // Set before GetFile(), which then uses the setup limits and neither fetches a signature
        // nor asks.
        m_fields.FullDownload = true;
        proc.at(130);
        GetFile(serverAddress(kSetupPath),
                platform::joinPath(platform::programFolder(), QLatin1String(kSetupName)));
        proc.at(140);
        resetTab();
    });
}

void UpdateRun::downloadPatch() {
    Procedure proc(QStringLiteral("frmMain cmdGetUpdatePatch_Click"));
    proc.run([&] {
        proc.at(110);
        m_fields.FullDownload = false;
        proc.at(120);
        // The patch flag's reply left by check(); when it contains "File Not Found", nothing is
        // fetched and the tab is reset.
        if (m_fields.ServerReply.contains(QLatin1String("File Not Found"))) {
            m_view.tell(run::Message::info(noPatchText()));
        } else {
            proc.at(130);
            m_view.showDownloadStage();
            proc.at(140);
            // UpdateNow comes only when the patch and its signature were stored and the user chose
            // Yes.
            if (GetFile(serverAddress(kPatchPath), patchPath()) == Outcome::UpdateNow) {
                // The main window is gone once this returns: nothing more may be touched.
                m_view.closeMainWindow();
                return;
            }
        }
        proc.at(150);
        resetTab();
    });
}

UpdateRun::Outcome UpdateRun::GetFile(const QString& address, const QString& targetPath) {
    // Stays Failed when the body throws, or when it leaves early because the window has closed.
    Outcome outcome = Outcome::Failed;
    {
        Procedure proc(QStringLiteral("frmMain GetFile"));
        proc.run([&] {
            proc.at(110);
            // Nothing here enables the download buttons again, and resetTab()'s initLights() keeps
            // them off.
            m_view.setDownloadsEnabled(false);
            try {
                proc.at(120);
                // The constructor streams the whole body into the target's .part file before
                // returning, or throws.
                PendingDownload download(m_inet, address, targetPath,
                                         m_fields.FullDownload ? kSetupLimits : kPatchLimits);
                if (!m_fields.FullDownload) {
                    // The patch runs only with its signature: both are stored, or neither.
                    proc.at(130);
                    const QByteArray signature =
                        m_inet.getBytes(serverAddress(kPatchSignaturePath), kTextLimits);
                    // Written over any old signature before the patch is committed. If the fetch
                    // or the write throws, the download's destructor removes the .part file and no
                    // new patch is stored.
                    platform::files::replaceContents(signaturePathFor(targetPath), signature);
                }
                proc.at(140);
                download.commit();
            } catch (...) {
                // A transfer cancelled by the closing window ends without a report (the
                // view shows no dialog once the window is gone, but this report is the
                // error handler's).
                if (!m_view.isOpen())
                    return;
                throw;
            }
            if (m_fields.FullDownload) {
                proc.at(150);
                m_view.tell(
                    run::Message::info(QStringLiteral("Update successfully downloaded to ") +
                                       platform::programFolder() + QLatin1Char('.')));
                outcome = Outcome::Stored;
                return;
            }
            proc.at(160);
            // Any answer but Yes keeps the patch for the hand-off at the main window's unload.
            const bool now =
                m_view.ask(QStringLiteral("Download complete. Choose YES to update now or NO to "
                                          "update it later.")) == run::Answer::Yes;
            outcome = now ? Outcome::UpdateNow : Outcome::Stored;
        });
    }
    // The procedure has popped; a caller told UpdateNow closes the main window.
    return outcome;
}

// Default pointer, lights off with both download buttons disabled, the check enabled, and the
// transfer cancelled.
void UpdateRun::resetTab() {
    m_view.showHourglass(false);
    m_view.initLights();
    m_view.setCheckEnabled(true);
    m_inet.cancel();
}

} // namespace fp::update
