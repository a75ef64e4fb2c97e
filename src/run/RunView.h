#pragma once

#include "run/BusyState.h"

#include <QString>

#include <utility>

namespace fp::run {

// A message that a run tells the user in one of the window's message dialogs.
struct Message {
    // frmDone (an exclamation mark) or frmInfo (the information sign).
    enum class Dialog { Done, Info };
    enum class Alignment { AsDesigned, Centred };

    static Message done(QString text, Alignment alignment = Alignment::AsDesigned) {
        return {std::move(text), Dialog::Done, alignment};
    }
    static Message info(QString text) {
        return {std::move(text), Dialog::Info, Alignment::AsDesigned};
    }

    QString text;
    Dialog dialog = Dialog::Done;
    Alignment alignment = Alignment::AsDesigned;
};

// How the user answered a question. None: the question closed without an answer, which
// neither a caller that goes ahead only on Yes nor one that stops only on No takes for its own.
enum class Answer { None, Yes, No };

// How a run talks to its window.
//
// The work that a form's handler does (the single addition, the preset run, the edits of the
// site list, the bookmark import, the update steps) lives in a class of its subsystem that
// knows the window only through a view derived from this one, so that it runs, and is
// tested, without widgets. The form's handler, under its own name, builds the run with the
// form as its view and does the window's part around it. Every wait of a run (`Pause`, a
// dialog, a transfer) lets the user click, change a file or close the window, so a run:
//  - holds the window's one busy state (busy) from start to end, and does not start when it is
//    held already: a second press during a wait does nothing;
//  - asks whether the window is still open after each wait, and ends quietly when it is not;
//  - reports through progress (a status line), ask (a modal question) and tell (a modal
//    message).
class RunView {
public:
    virtual ~RunView() = default;

    virtual BusyState& busy() = 0;
    virtual void progress(const QString& status) = 0;
    virtual void tell(const Message& message) = 0;
    virtual Answer ask(const QString& question) = 0;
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
