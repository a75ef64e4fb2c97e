#pragma once

#include "controls/OleColor.h"

#include <QWidget>

namespace fp::controls {

// A flat progress bar, filled from the left or from the bottom. After every write the range
// holds 0 <= Min < Max, Max >= 1, and Min <= Value <= Max.
class XProgBar : public QWidget {
    Q_OBJECT
    // Declared in the order a form sets them: Max before Min before Value.
    Q_PROPERTY(uint BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(uint BarColor READ barColor WRITE setBarColor)
    Q_PROPERTY(bool Vertical READ isVertical WRITE setVertical)
    Q_PROPERTY(int Max READ max WRITE setMax)
    Q_PROPERTY(int Min READ min WRITE setMin)
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(bool Flat READ isFlat WRITE setFlat)

public:
    explicit XProgBar(QWidget* parent = nullptr);

    uint backColor() const { return m_backColor; }
    void setBackColor(uint color);
    uint barColor() const { return m_barColor; }
    void setBarColor(uint color);
    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical);
    int max() const { return m_max; }
    void setMax(int max);
    int min() const { return m_min; }
    void setMin(int min);
    int value() const { return m_value; }
    void setValue(int value);
    bool isFlat() const { return m_flat; }
    void setFlat(bool flat);

    // The area inside the border, and the part of it the bar fills.
    QRect innerRect() const;
    QRect barRect() const;

    QSize sizeHint() const override;

signals:
    void Click();
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changed(const char* property);

    OleColor m_backColor = SystemColor::ButtonFace;
    OleColor m_barColor = SystemColor::Highlight;
    bool m_vertical = false;
    int m_max = 100;
    int m_min = 0;
    int m_value = 50;
    bool m_flat = false;
    bool m_pressedInside = false;
};

} // namespace fp::controls
