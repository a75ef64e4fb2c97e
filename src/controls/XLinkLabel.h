#pragma once

#include "controls/OleColor.h"

#include <QWidget>

#include <optional>

namespace fp::controls {

// One line of text that takes its hover colour and underline under the pointer and opens its
// URL through the desktop when clicked, or with Enter or Space while it has the focus (Tab
// reaches it). Colours left unset follow the hosting form's.
class XLinkLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QString URL READ url WRITE setUrl)
    Q_PROPERTY(uint BackColor READ backColor WRITE setBackColor RESET resetBackColor)
    Q_PROPERTY(
        uint NormTextColor READ normTextColor WRITE setNormTextColor RESET resetNormTextColor)
    Q_PROPERTY(
        uint HoverTextColor READ hoverTextColor WRITE setHoverTextColor RESET resetHoverTextColor)
    Q_PROPERTY(bool NormUnderline READ normUnderline WRITE setNormUnderline)
    Q_PROPERTY(bool HoverUnderline READ hoverUnderline WRITE setHoverUnderline)

public:
    explicit XLinkLabel(QWidget* parent = nullptr);

    // The vendor's web site, the URL of a link until one is given.
    static QString defaultUrl();

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QString url() const { return m_url; }
    void setUrl(const QString& url);
    uint backColor() const;
    void setBackColor(uint color);
    void resetBackColor();
    uint normTextColor() const;
    void setNormTextColor(uint color);
    void resetNormTextColor();
    uint hoverTextColor() const;
    void setHoverTextColor(uint color);
    void resetHoverTextColor();
    bool normUnderline() const { return m_normUnderline; }
    void setNormUnderline(bool underline);
    bool hoverUnderline() const { return m_hoverUnderline; }
    void setHoverUnderline(bool underline);

    bool isHovered() const { return m_hover; }
    // What the label is drawn with now.
    QColor currentTextColor() const;
    bool currentUnderline() const { return m_currentUnderline; }

    QSize sizeHint() const override;

public slots:
    // Hands the URL to the desktop's opener; nothing happens while disabled. When nothing
    // could open it, launchFailed says so: the form tells the user.
    void open();

signals:
    void PropertyChanged(const QString& name);
    void launchFailed(const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pointerAt(QPoint position);
    void changed(const char* property);
    QColor resolve(const std::optional<OleColor>& color, QPalette::ColorRole hostRole) const;

    QString m_caption = QStringLiteral("URL Label");
    QString m_url = defaultUrl();
    std::optional<OleColor> m_backColor;
    std::optional<OleColor> m_normTextColor;
    std::optional<OleColor> m_hoverTextColor;
    bool m_normUnderline = false;
    bool m_hoverUnderline = true;
    bool m_hover = false;
    bool m_pressedInside = false;
    std::optional<OleColor> m_currentTextColor;
    bool m_currentUnderline = false;
};

} // namespace fp::controls
