#pragma once

#include "controls/OleColor.h"

#include <QWidget>

namespace fp::controls {

// A heading band: a shade from Color1 to Color2 in `Steps` even bands, across (Horizontal:
// Color1 on the left) or down (Vertical: Color1 at the top), with an optional one-pixel
// border, carrying a heading drawn twice: the shadow copy at ShadowOffset (in twips, so 10 is
// two thirds of a pixel) and the heading in ForeColor over it.
class GradientBand : public QWidget {
    Q_OBJECT
    Q_PROPERTY(uint Color1 READ color1 WRITE setColor1)
    Q_PROPERTY(uint Color2 READ color2 WRITE setColor2)
    Q_PROPERTY(int Steps READ steps WRITE setSteps)
    Q_PROPERTY(Qt::Orientation Orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(bool Border READ hasBorder WRITE setBorder)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(uint ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(uint ShadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(QPoint ShadowOffset READ shadowOffset WRITE setShadowOffset)
    Q_PROPERTY(Qt::Alignment Alignment READ alignment WRITE setAlignment)

public:
    explicit GradientBand(QWidget* parent = nullptr);

    uint color1() const { return m_color1; }
    void setColor1(uint color);
    uint color2() const { return m_color2; }
    void setColor2(uint color);
    int steps() const { return m_steps; }
    // Fewer than one step draws Color1 alone; more steps than pixels draw one per pixel.
    void setSteps(int steps);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    bool hasBorder() const { return m_border; }
    void setBorder(bool border);
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    uint foreColor() const { return m_foreColor; }
    void setForeColor(uint color);
    uint shadowColor() const { return m_shadowColor; }
    void setShadowColor(uint color);
    QPoint shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(QPoint twips);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

signals:
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed(const char* property);

    OleColor m_color1 = oleRgb(128, 128, 128);
    OleColor m_color2 = oleRgb(224, 224, 224);
    int m_steps = 255;
    Qt::Orientation m_orientation = Qt::Horizontal;
    bool m_border = true;
    QString m_caption;
    OleColor m_foreColor = oleRgb(0, 0, 0);
    OleColor m_shadowColor = oleRgb(255, 255, 255);
    QPoint m_shadowOffset{30, 10};
    Qt::Alignment m_alignment = Qt::AlignCenter;
};

} // namespace fp::controls
