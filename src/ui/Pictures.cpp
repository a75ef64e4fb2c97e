/*
 * Registers the program's compiled-in resources once, then paints named SVG pictures from them
 * into labels. Each picture is drawn at the label's size for the label's device pixel ratio.
 */
#include "ui/Pictures.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Q_INIT_RESOURCE declares the resource's initialiser, which lives in the global namespace.
static void initFleetpathResources() {
    Q_INIT_RESOURCE(fleetpath);
}

namespace fp::ui {

void initResources() {
    // A function-local static runs the registration only on the first call, even when calls happen
    // at the same time.
    static const bool initialised = [] {
        initFleetpathResources();
        return true;
    }();
    (void)initialised;
}

void showPicture(QLabel* label, const QString& name) {
    initResources();
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
    const qreal ratio = label->devicePixelRatioF();
    // The pixmap is sized in device pixels, so a 32×32 label at ratio 2 gets a 64×64 pixmap, while
    // rendering uses logical coordinates. An unknown name leaves a transparent pixmap of that
    // size.
    QPixmap pixmap(label->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(QPointF(0, 0), label->size()));
    }
    label->setPixmap(pixmap);
}

} // namespace fp::ui
