#pragma once

#include "ui/MessageDialog.h"

#include <memory>

namespace Ui {
class frmSEDone;
} // namespace Ui

namespace fp::ui {

// The search-engine preset's result: under the heading "Successfully Added:" one label per
// engine whose entry was written. At most one is loaded at a time. The run loads it hidden,
// shows the labels of the engines it adds and then shows it without modality; "Close" or
// Enter unloads it, so the next run starts with every label hidden, while a run made while it
// is still loaded adds to the labels it already shows.
class frmSEDone final : public MessageDialog {
    Q_OBJECT
public:
    ~frmSEDone() override;

    // The loaded dialog; when none is loaded, a new one, hidden, with every label hidden.
    static frmSEDone& Load();
    static bool isLoaded();

    // Makes the result label of that objectName visible ("lblGoog"); other names do nothing.
    void showResult(const QString& labelName);
    // Shows the dialog without modality and brings it to the front.
    void showModeless();

    // Unloads the dialog.
    void cmdClose_Click();

protected:
    bool Form_KeyDown(int keyCode) override;
    QString message() const override;

private:
    explicit frmSEDone(QWidget* parent);
    void Unload();

    std::unique_ptr<::Ui::frmSEDone> m_ui;
};

} // namespace fp::ui
