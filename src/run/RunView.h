#pragma once

#include "run/BusyState.h"

#include <QString>

namespace fp::run {

// How a run talks to its window.
//
// The work that a form's handler does (the single addition, the preset run, the edits of the
// site list; the bookmark import and the update check are to follow the same pattern) lives
// in a class of its subsystem that knows the window only through this interface, so that it
// runs, and is tested, without widgets. The form's handler, under its own name, builds the run
// with the form as its view and does the window's part around it. Every wait of a run
// (`Pause`, a dialog) lets the user click, change a file or close the window, so a run:
//  - holds the window's one busy state (busy) from start to end, and does not start when it is
//    held already: a second press during a wait does nothing;
//  - asks whether the window is still open after each wait, and ends quietly when it is not;
//  - reports through progress (a status line), ask (a modal question) and tell (a modal
//    message).
class RunView {
public:
    enum Answer : int { Yes = 6, No = 7 }; // as the question dialog leaves them
    enum class Alignment { AsDesigned, Centred };

    virtual ~RunView() = default;

    virtual BusyState& busy() = 0;
    virtual void progress(const QString& status) = 0;
    virtual void tell(const QString& message, Alignment alignment = Alignment::AsDesigned) = 0;
    virtual int ask(const QString& question) = 0;
    // False once the window has closed.
    virtual bool isOpen() const = 0;

protected:
    RunView() = default;
    RunView(const RunView&) = default;
    RunView& operator=(const RunView&) = default;
};

// The window of a run that adds sites: its "Working ..." label and the buttons that start an
// addition ("OK" and "Add Search Engines").
class AddingView : public RunView {
public:
    virtual void showWorking(bool shown) = 0;
    virtual void enableAdding(bool enabled) = 0;
};

} // namespace fp::run
