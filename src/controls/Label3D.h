#pragma once

#include "controls/OleColor.h"
#include "controls/Twips.h"

#include <QWidget>

namespace fp::controls {

// A caption drawn twice, one pixel apart, in two colours: an embossed or engraved label. The
// lower copy is drawn in ForeColor1, the upper one over it in ForeColor2; `Phase` picks which
// way the lower copy is offset. Both copies wrap at word boundaries within the control. The
// mouse events come from the upper copy, with X and Y in twips from its corner.
class Label3D : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(uint ForeColor1 READ foreColor1 WRITE setForeColor1)
    Q_PROPERTY(uint ForeColor2 READ foreColor2 WRITE setForeColor2)
    Q_PROPERTY(int Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int Phase READ phase WRITE setPhase)
    Q_PROPERTY(uint BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(int BorderStyle READ borderStyle WRITE setBorderStyle)

public:
    enum Alignment : int { LeftJustify = 0, RightJustify = 1, Center = 2 };
    enum BorderStyle : int { NoBorder = 0, FixedSingle = 1 };
    // The smallest side, 100 twips.
    static constexpr int minimumSide = twipsToPixels(100);

    explicit Label3D(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    uint foreColor1() const { return m_foreColor1; }
    void setForeColor1(uint color);
    uint foreColor2() const { return m_foreColor2; }
    void setForeColor2(uint color);
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    int phase() const { return m_phase; }
    // A phase outside 0 to 255 fails with the overflow error; 4 to 255 leave the copies where
    // they are.
    void setPhase(int phase);
    uint backColor() const { return m_backColor; }
    void setBackColor(uint color);
    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

    // Where the two copies lie, in pixels (each is as large as the control).
    QRect lowerLabelRect() const { return {m_lowerOrigin, size()}; }
    QRect upperLabelRect() const { return {m_upperOrigin, size()}; }

public slots:
    void Refresh();

signals:
    void Click();
    void DblClick();
    void MouseDown(qint16 button, qint16 shift, float x, float y);
    void MouseMove(qint16 button, qint16 shift, float x, float y);
    void MouseUp(qint16 button, qint16 shift, float x, float y);
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOut();
    void changed(const char* property);
    void paintCopy(QPainter& painter, QRect box, OleColor color) const;
    bool onUpperLabel(QPointF position) const;
    float twipsX(QPointF position) const;
    float twipsY(QPointF position) const;

    QString m_caption = QStringLiteral("Label3D");
    OleColor m_foreColor1 = oleRgb(0, 0, 0);
    OleColor m_foreColor2 = oleRgb(255, 255, 255);
    int m_alignment = LeftJustify;
    int m_phase = 0;
    OleColor m_backColor = SystemColor::ButtonFace;
    int m_borderStyle = NoBorder;
    QPoint m_lowerOrigin{1, 1};
    QPoint m_upperOrigin{0, 0};
    bool m_pressedOnUpper = false;
    bool m_secondPress = false;
};

} // namespace fp::controls
