#pragma once

#include "controls/OleColor.h"

#include <QDialog>
#include <QFrame>
#include <QList>

#include <functional>

namespace fp::ui {

// The look and keys that the program's message dialogs share: a fixed dialog frame without a
// title bar, centred on the screen; an etched frame over the client area; flat buttons with a
// bold caption; labels that wrap within their boxes; and a key preview that hands every key
// to the form before the focused control. Escape does nothing, and the window system cannot
// close the dialog: only the form's own buttons and keys do.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageDialog(QWidget* parent = nullptr);

    void setVisible(bool visible) override;

    // The key code of Enter, as the forms' key handlers see it.
    static constexpr int keyCodeEnter = 13;

protected:
    // Call once the form's controls exist (after setupUi): fixes the size to the designed
    // client size and applies the common look and the key preview.
    void finishForm();
    // Gives the finished form another height (its frame follows), for a form that leaves out
    // a part it does not need; the controls below that part move up by the difference.
    void changeFormHeight(int height, const QList<QWidget*>& controlsBelow);

    // The form's key handler, given the key code of each key before the focused control sees
    // it (13 for Enter). True when it handled the key.
    virtual bool Form_KeyDown(int keyCode) = 0;

    // Ends the showing: closes the dialog, which ends a modal showing.
    void closeDialog();

    // What the forms' key handlers share: Enter (13) presses the form's default button ("OK",
    // "Yes" in the question, "Close" in the preset's result), and no other key is handled.
    // True when the key was Enter.
    bool enterPresses(int keyCode, const std::function<void()>& press);
    // What the forms' "OK" buttons share: the dialog closes. A form whose handler follows the
    // procedure convention gives the name it pushes ("frmHint cmdOK_Click").
    void closeOnOK(const QString& procedure = {});

    // The text a screen reader announces with the dialog (its message), "" for none.
    virtual QString message() const { return {}; }

    // Gives a control the forms' font (Verdana, or its stand-in) in a size and style.
    static void setFormFont(QWidget* widget, qreal pointSize, bool bold = false,
                            bool italic = false);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void centreOnScreen();

    QFrame* m_frame = nullptr;
};

// A few texts are set out for Verdana's widths: a heading that must keep to one line, a
// list put in columns by runs of blanks. The stand-in font runs a little wider or
// narrower, so this spreads or tightens the control's letters by the least amount (at most
// one pixel) that breaks `text` into lines starting where the design has them.
void keepDesignedLines(QWidget* control, const QString& text,
                       const QList<qsizetype>& designedLineStarts);
// Where each line of a text starts when it wraps at word boundaries within `width`.
QList<qsizetype> lineStarts(const QString& text, const QFont& font, int width);

// Makes a one-pixel strip one line of a rule, in a colour; a system colour is taken from the
// strip's own palette.
void paintLine(QWidget* line, controls::OleColor colour);

} // namespace fp::ui
