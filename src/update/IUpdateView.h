#pragma once

#include "run/RunView.h"

#include <QByteArray>
#include <QString>

namespace fp::update {

// The Update tab as the update steps see it.
//
// The form's handler under its own name (frmMain::cmdCheckForUpdate_Click) builds an UpdateRun
// over the form's transfer (Inet1), the form's update fields and itself as this view, and
// calls the run; the run holds every step and talks to the window only through this
// interface. So the steps are tested against a real server without a window, and the form
// keeps only what a window does: pictures, buttons, the pointer and its dialogs. Messages go
// to frmInfo or frmDone as designed; the one question is frmQuestion's.
class IUpdateView : public run::RunView {
public:
    // The hourglass mouse pointer while true, the default pointer after.
    virtual void showHourglass(bool shown) = 0;
    // InitLights: all six stage pictures hidden, both download buttons disabled.
    virtual void initLights() = 0;
    // Stage 3 under way: imgArrow2 hidden, imgArrow3 shown, imgCheck3 hidden.
    virtual void showDownloadStage() = 0;
    virtual void setCheckEnabled(bool enabled) = 0;     // cmdCheckForUpdate
    virtual void setDownloadsEnabled(bool enabled) = 0; // cmdGetUpdatePatch, cmdGetUpdateFull

    // frmNews, modal: the caption and the news document as fetched.
    virtual void showNews(const QString& caption, const QByteArray& news) = 0;
    // Closes (unloads) the main window, whose unload runs the update hand-off.
    virtual void closeMainWindow() = 0;
    // isOpen: false once the main window has been closed: its unload cancels the transfer,
    // and the run then ends without a word, since nobody is left to read a message.
};

} // namespace fp::update
