/*
 * Turns a button picture into what the button draws: transparentPicture lays it on the key colour
 * and clears every pixel of that colour, and darkSilhouette takes an image and keeps, in one ink
 * colour, only the pixels that read dark on white. Both walk 32-bit ARGB scan lines.
 */
#include "controls/ButtonPicture.h"

#include <QPainter>

namespace fp::controls {

QImage transparentPicture(const QPixmap& picture, const QColor& key) {
    const QSize size = picture.deviceIndependentSize().toSize();
    QImage image(size, QImage::Format_ARGB32);
    // Filling with the key first makes the picture's own clear parts key-coloured, so the loop
    // below clears them as well.
    image.fill(key);
    {
        QPainter painter(&image);
        painter.drawPixmap(QRect(QPoint(0, 0), size), picture);
    }
    const QRgb keyRgb = key.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (line[x] | 0xFF000000u) == keyRgb ? qRgba(0, 0, 0, 0) : line[x] | 0xFF000000u;
    }
    return image;
}

namespace {

// Nearest of black and white, as a two-colour bitmap would choose.
bool isDarkOnWhite(QRgb pixel) {
    const int alpha = qAlpha(pixel);
    auto onWhite = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha)) / 255; };
    const int r = onWhite(qRed(pixel)), g = onWhite(qGreen(pixel)), b = onWhite(qBlue(pixel));
    // Squared distances to black and to white; a tie counts as light. Mid grey 127 is dark (48387
    // against 49152), 128 is light.
    const int toBlack = r * r + g * g + b * b;
    const int toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
    return toBlack < toWhite;
}

} // namespace

QImage darkSilhouette(const QImage& picture, const QColor& color) {
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage silhouette(source.size(), QImage::Format_ARGB32);
    const QRgb ink = color.rgb() | 0xFF000000u;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(silhouette.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            out[x] = isDarkOnWhite(in[x]) ? ink : qRgba(0, 0, 0, 0);
    }
    return silhouette;
}

} // namespace fp::controls
