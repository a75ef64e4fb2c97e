#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

class QTextEdit;

namespace Ui {
class frmNews;
} // namespace Ui

namespace fp::ui {

// The news dialog: the vendor's news, an RTF document, shown formatted in `RichTextBox1`
// under a caption that the caller sets. "OK", Enter anywhere in the dialog and the close box
// each close it.
class frmNews final : public QDialog {
    Q_OBJECT
public:
    explicit frmNews(QWidget* parent = nullptr);
    ~frmNews() override;

    QTextEdit* RichTextBox1() const;
    // Replaces the content: an RTF document formatted, other text as plain text.
    void setNews(const QByteArray& news);

    // Shows the news in a fresh dialog under the caption and returns once it has closed.
    static void showNews(const QString& caption, const QByteArray& news, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void cmdOK_Click();
    bool Form_KeyDown(int keyCode);

    std::unique_ptr<::Ui::frmNews> m_ui;
};

} // namespace fp::ui
