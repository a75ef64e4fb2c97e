#pragma once

#include <QLabel>

namespace fp::ui {

// The label of a message dialog. Messages end lines with carriage returns as well as line
// feeds ("...version." CR CR "Thank you..."); each CR, LF or CR LF starts a new line, while
// text() keeps the message exactly as the caller set it.
class MessageLabel final : public QLabel {
    Q_OBJECT
public:
    explicit MessageLabel(QWidget* parent = nullptr);

    // The text as drawn: every line end made a line feed.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace fp::ui
